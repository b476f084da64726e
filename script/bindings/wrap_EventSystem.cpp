// The UI event system for scripts, with the injection of input (as a test or the player does).
#include "engine/ui/EventSystem.h"

#include <optional>

#include "engine/core/GameObject.h"
#include "script/ClassBuilder.h"

// Binds the event system's selection, its pointer query and the calls that feed input in from a
// script. Only current is asked of the class; the rest needs an event system instance.
HOSTWERK_WRAP(engine::EventSystem) {
  using engine::EventSystem;
  using engine::PointerEventData;
  using engine::Vector2;
  cls.savedFields()  // pixelDragThreshold, sendNavigationEvents, firstSelectedGameObject
      .property("current", [] { return EventSystem::current(); })
      .property("currentSelectedGameObject", &EventSystem::currentSelectedGameObject)
      .property("alreadySelecting", &EventSystem::alreadySelecting)
      .instanceMethod("SetSelectedGameObject",
                      [](EventSystem& es, engine::GameObject* go) { es.SetSelectedGameObject(go); })
      .instanceMethod("IsPointerOverGameObject", [](const EventSystem& es, std::optional<int> id) {
        // Without an id the question is about the mouse pointer.
        return es.IsPointerOverGameObject(id.value_or(EventSystem::kMousePointer));
      })
      .instanceMethod("InjectPointerDown", [](EventSystem& es, int id, const Vector2& p, std::optional<int> button) {
        // The button comes as a number and defaults to 0, which is Left in
        // PointerEventData.InputButton; passing 1 presses the right button.
        es.InjectPointerDown(id, p, static_cast<PointerEventData::InputButton>(button.value_or(0)));
      })
      .instanceMethod("InjectPointerMove", [](EventSystem& es, int id, const Vector2& p) { es.InjectPointerMove(id, p); })
      .instanceMethod("InjectPointerUp", [](EventSystem& es, int id, const Vector2& p, std::optional<int> button) {
        // The default is 0 here too, so a press made with button 1 must also be released with 1,
        // or the release goes out as the left button.
        es.InjectPointerUp(id, p, static_cast<PointerEventData::InputButton>(button.value_or(0)));
      })
      .instanceMethod("InjectTap", [](EventSystem& es, int id, const Vector2& p) { es.InjectTap(id, p); })
      .instanceMethod("InjectScroll", [](EventSystem& es, const Vector2& p, const Vector2& delta) {
        es.InjectScroll(p, delta);
      })
      .method("InjectSubmit", &EventSystem::InjectSubmit)
      .method("InjectCancel", &EventSystem::InjectCancel);
}
