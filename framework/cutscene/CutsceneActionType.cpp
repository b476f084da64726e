#include "framework/cutscene/CutsceneActionType.h"

#include "script/ClassBuilder.h"

namespace {
// The script global CutsceneActionType: the kinds by name.
struct CutsceneActionTypeNames {};
}  // namespace

HOSTWERK_BIND_AS(CutsceneActionTypeNames, "CutsceneActionType") {
  cls.constant("Curve", static_cast<int>(CutsceneActionType::Curve))
      .constant("Animation", static_cast<int>(CutsceneActionType::Animation))
      .constant("Tween", static_cast<int>(CutsceneActionType::Tween));
}
