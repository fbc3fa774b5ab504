#pragma once
// What each animator state looks like: chickens hop, waddle and fall; the camera rig swings.
#include <string>

#include "engine/art_library.h"

namespace art {

// Camera rig: where CameraAnimation ends (local offset) and how long a swing takes.
constexpr float kCameraSwingX = 1.2f;
constexpr float kCameraSwingSeconds = 0.6f;

// The pose of `state` at `time` seconds; false when the state moves nothing.
bool poseFor(const std::string& state, float time, pc::Pose& out);

}  // namespace art
