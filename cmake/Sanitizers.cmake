# PLUMECROSS_SANITIZE: AddressSanitizer and UndefinedBehaviorSanitizer on everything built,
# for the unit-test build of `make test` (its own folder, build-asan). Any report fails the test.
option(PLUMECROSS_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(PLUMECROSS_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
