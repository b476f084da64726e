#pragma once
#include <cstdint>

// What a cutscene action does with its target.
enum class CutsceneActionType : int32_t {
  Curve = 0,      // run the target's curve follower
  Animation = 1,  // play the target's default clip
  Tween = 2,      // play the target's first tween forward
};
