/*
 * Finds, locates and presses UI elements by path for scripts. Lookups start at guideRoot; findUi
 * then widens to a global search, and both getUiPosition and tryClick go through it. The
 * getUiPosition forms narrow down to the one taking a RectTransform and a camera, which does the
 * work. Required references are checked at each use and throw when empty, while an element that is
 * not found gives a neutral result.
 */
#include "framework/ui/ZBGuideHelper.h"

#include <memory>
#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SavedFields.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/Toggle.h"
#include "framework/scripting/UIEventListener.h"
#include "framework/ui/ZBToggle.h"
#include "script/ClassBuilder.h"

using engine::Camera;
using engine::RectTransform;
using engine::Transform;
using engine::Vector2;

HOSTWERK_COMPONENT(ZBGuideHelper, engine::Behaviour, engine::Field("guideRoot", &ZBGuideHelper::guideRoot),
                   engine::Field("uiCamera", &ZBGuideHelper::uiCamera));

HOSTWERK_WRAP(ZBGuideHelper) {
  using G = ZBGuideHelper;
  using S = const std::string&;
  cls.savedFields()  // guideRoot, uiCamera
      .method("uiExists", &G::uiExists)
      .method("findUi", &G::findUi)
      .method("getUiPosition",
              script::overloads(static_cast<Vector2 (G::*)(S, RectTransform*) const>(&G::getUiPosition),
                                static_cast<Vector2 (G::*)(S, Transform*) const>(&G::getUiPosition),
                                static_cast<Vector2 (G::*)(S, RectTransform*, Camera*) const>(&G::getUiPosition),
                                static_cast<Vector2 (G::*)(S, Transform*, Camera*) const>(&G::getUiPosition)))
      .method("tryClick", &G::tryClick);
}

// Nothing to do per frame.
ZBGuideHelper::ZBGuideHelper() { SetHooks(0); }

// Only logs: the object stays usable, and each method throws later if the reference it needs is
// still empty.
void ZBGuideHelper::Start() {
  if (!guideRoot || !uiCamera) engine::Log::Error("ZBGuideHelper not ready.");
}

Transform* ZBGuideHelper::Root(const char* caller) const {
  Transform* root = guideRoot.get();
  if (!root) throw std::runtime_error(std::string("ZBGuideHelper.") + caller + ": guideRoot is not assigned");
  return root;
}

Camera* ZBGuideHelper::UiCamera(const char* caller) const {
  Camera* cam = uiCamera.get();
  if (!cam) throw std::runtime_error(std::string("ZBGuideHelper.") + caller + ": uiCamera is not assigned");
  return cam;
}

// Looks below guideRoot only, so it can be false for an element that findUi reaches through its
// global search.
bool ZBGuideHelper::uiExists(const std::string& uiName) const { return Root("uiExists")->Find(uiName) != nullptr; }

// Root comes first and throws when empty, so the global search needs guideRoot too.
Transform* ZBGuideHelper::findUi(const std::string& uiName) const {
  if (Transform* t = Root("findUi")->Find(uiName)) return t;
  engine::GameObject* go = engine::GameObject::Find(uiName);
  return go ? go->transform() : nullptr;
}

Vector2 ZBGuideHelper::getUiPosition(const std::string& uiName, RectTransform* trans) const {
  return getUiPosition(uiName, trans, UiCamera("getUiPosition"));
}

Vector2 ZBGuideHelper::getUiPosition(const std::string& uiName, Transform* trans) const {
  return getUiPosition(uiName, trans, UiCamera("getUiPosition"));
}

// The cast gives null both for a nil trans and for a transform that is no rectangle; the message
// tells them apart.
Vector2 ZBGuideHelper::getUiPosition(const std::string& uiName, Transform* trans, Camera* camera) const {
  auto* rect = dynamic_cast<RectTransform*>(trans);
  if (!rect)
    throw std::invalid_argument(trans ? "ZBGuideHelper.getUiPosition: trans " + trans->name() + " is no UI rectangle"
                                      : std::string("ZBGuideHelper.getUiPosition: trans is nil"));
  return getUiPosition(uiName, rect, camera);
}

Vector2 ZBGuideHelper::getUiPosition(const std::string& uiName, RectTransform* trans, Camera* camera) const {
  if (!trans) throw std::invalid_argument("ZBGuideHelper.getUiPosition: trans is nil");
  if (!camera) throw std::invalid_argument("ZBGuideHelper.getUiPosition: camera is nil");
  // Needed even when a camera is passed: `camera` projects the element to the screen, and uiCamera
  // carries that screen point into the rectangle of `trans`.
  Camera* overlay = UiCamera("getUiPosition");
  Transform* ui = findUi(uiName);
  if (!ui) return {0, 0};
  const engine::Vector3 screen = camera->WorldToScreenPoint(ui->position());
  Vector2 local;
  if (!engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*trans, {screen.x, screen.y}, overlay, local))
    return {0, 0};
  return local;
}

void ZBGuideHelper::tryClick(const std::string& uiName) {
  Transform* ui = findUi(uiName);
  if (!ui) return;
  engine::GameObject* go = ui->gameObject();
  // The first kind found is pressed and the rest are left alone, so an object with both a Button
  // and a Toggle only gets its click.
  if (auto* button = go->GetComponent<engine::Button>()) {
    const auto event = button->onClick();  // a listener may destroy the button
    event->Invoke();
  } else if (auto* zb = go->GetComponent<ZBToggle>()) {
    zb->set_isOn(!zb->isOn());
  } else if (auto* toggle = go->GetComponent<engine::Toggle>()) {
    toggle->set_isOn(!toggle->isOn());
  } else if (auto* listener = go->GetComponent<UIEventListener>()) {
    auto press = std::make_shared<engine::PointerEventData>(engine::EventSystem::current());
    // OnPointerDown may destroy the listener; the reference then turns empty and no release is
    // scheduled.
    const engine::Ref<UIEventListener> keep(listener);
    listener->OnPointerDown(*press);
    if (keep) StartCoroutine(LaterUp(keep));
  } else {
    engine::Log::Warning("ZBGuideHelper: can't click any widget");
  }
}

// The reference is taken by value so that it lives in the coroutine across the wait. By the next
// frame the listener may be gone or disabled, and then no release is sent.
engine::Routine ZBGuideHelper::LaterUp(engine::Ref<UIEventListener> listener) {
  co_await engine::NextFrame{};
  UIEventListener* l = listener.get();
  if (!l || !l->enabled()) co_return;
  auto release = std::make_shared<engine::PointerEventData>(engine::EventSystem::current());
  l->OnPointerUp(*release);
}
