#pragma once
// Weak references to scene objects and components: a Ref reads as null once its target is
// destroyed, so code that outlives an object (a car remembering a chicken) never dangles.
#include <memory>

namespace pc {

struct Life {
  bool alive = true;
};
using LifeToken = std::shared_ptr<Life>;

// T must expose `const LifeToken& lifeToken() const`.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : ptr_(p), life_(p ? p->lifeToken() : LifeToken{}) {}
  template <class U>
  Ref(const Ref<U>& o) : ptr_(o.get()), life_(o.get() ? o.get()->lifeToken() : LifeToken{}) {}

  T* get() const { return life_ && life_->alive ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }
  void reset() {
    ptr_ = nullptr;
    life_.reset();
  }

 private:
  T* ptr_ = nullptr;
  LifeToken life_;
};

}  // namespace pc
