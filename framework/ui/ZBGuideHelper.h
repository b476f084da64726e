#pragma once
// What tutorial scripts use to find, locate and press UI elements by name. Names are paths
// below `guideRoot` (inactive objects are found too); findUi falls back to a global lookup of
// an active object by that name or path. Pressing works on toolkit buttons and toggles, on
// ZBToggle and on objects with a pointer event listener (press now, release a frame later).
//
// A missing guideRoot or uiCamera, a `trans` that is no UI rectangle and a nil camera are
// errors that name what is missing; a missing element is not (false, nothing, (0, 0)).
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/math/Vector2.h"

namespace engine {
class Camera;
class RectTransform;
class Transform;
}  // namespace engine

class UIEventListener;

class ZBGuideHelper : public engine::Behaviour {
 public:
  ZBGuideHelper();

  engine::Ref<engine::Transform> guideRoot;
  engine::Ref<engine::Camera> uiCamera;

  bool uiExists(const std::string& uiName) const;
  engine::Transform* findUi(const std::string& uiName) const;
  // Where the element lies in the local space of `trans`, which uiCamera renders; `camera`
  // (uiCamera when not given) renders the element.
  engine::Vector2 getUiPosition(const std::string& uiName, engine::RectTransform* trans) const;
  engine::Vector2 getUiPosition(const std::string& uiName, engine::Transform* trans) const;
  engine::Vector2 getUiPosition(const std::string& uiName, engine::RectTransform* trans, engine::Camera* camera) const;
  engine::Vector2 getUiPosition(const std::string& uiName, engine::Transform* trans, engine::Camera* camera) const;
  void tryClick(const std::string& uiName);

  void Start() override;

 private:
  engine::Transform* Root(const char* caller) const;
  engine::Camera* UiCamera(const char* caller) const;
  engine::Routine LaterUp(engine::Ref<UIEventListener> listener);
};
