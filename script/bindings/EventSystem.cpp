// The UI event system, its event records and the event trigger for scripts.
#include "engine/ui/EventSystem.h"

#include <functional>
#include <memory>
#include <optional>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Graphic.h"
#include "script/ClassBuilder.h"
#include "script/ValueType.h"

namespace {
using engine::BaseEventData;
using engine::EventSystem;
using engine::EventTrigger;
using engine::PointerEventData;
using engine::Vector2;
}  // namespace

// Binds the UI event system, the records its events carry and the trigger that runs script
// functions on events. A raycast result is a value type and crosses as a copied table, whereas
// event data are bound as classes, so a script works on the native record. Input can enter from a
// script through the Inject functions of EventSystem; events leave through EventTrigger, which
// wraps a script function and hands it the event data as a shared pointer. The value type
// specialisation stands first because C++ wants it declared before a use that would instantiate
// it.
template <>
struct script::ValueType<engine::RaycastResult> {
  static constexpr const char* kName = "RaycastResult";
  // Scripts get these as entries of a copied table, so changing one does not alter the native
  // result it came from.
  static constexpr auto kFields = std::make_tuple(
      script::Field("gameObject", &engine::RaycastResult::gameObject),
      script::Field("distance", &engine::RaycastResult::distance), script::Field("index", &engine::RaycastResult::index),
      script::Field("depth", &engine::RaycastResult::depth),
      script::Field("sortingOrder", &engine::RaycastResult::sortingOrder),
      script::Field("worldPosition", &engine::RaycastResult::worldPosition),
      script::Field("worldNormal", &engine::RaycastResult::worldNormal),
      script::Field("screenPosition", &engine::RaycastResult::screenPosition));
};

// isValid is not among kFields, so it is not stored in the table; it is bound as a getter on the
// native type.
HOSTWERK_BIND_AS(engine::RaycastResult, "RaycastResult") {
  cls.property("isValid", &engine::RaycastResult::isValid);
}

// The root of the event records: it names no base, and PointerEventData takes used, Use, Reset and
// selectedObject from it. currentInputModule answers with the event system that the event belongs
// to.
HOSTWERK_BIND_AS(engine::BaseEventData, "BaseEventData") {
  cls.property("used", &BaseEventData::used)
      .method("Use", &BaseEventData::Use)
      .method("Reset", &BaseEventData::Reset)
      .property("selectedObject", &BaseEventData::selectedObject, &BaseEventData::set_selectedObject)
      .property("currentInputModule", [](const BaseEventData& d) { return d.eventSystem(); });
}

// The entries bound with field point straight at data members, with no accessor in between;
// hovered is bound readonly. The two raycast members are value types, so reading one gives a copy:
// setting distance on the table read from pointerPressRaycast leaves the event as it was, and the
// whole result has to be assigned back.
HOSTWERK_BIND_AS(engine::PointerEventData, "PointerEventData") {
  using D = PointerEventData;
  cls.base<BaseEventData>()
      .field("pointerId", &D::pointerId)
      .field("position", &D::position)
      .field("delta", &D::delta)
      .field("pressPosition", &D::pressPosition)
      .field("scrollDelta", &D::scrollDelta)
      .field("button", &D::button)
      .field("eligibleForClick", &D::eligibleForClick)
      .field("clickCount", &D::clickCount)
      .field("clickTime", &D::clickTime)
      .field("useDragThreshold", &D::useDragThreshold)
      .field("dragging", &D::dragging)
      .field("pointerEnter", &D::pointerEnter)
      .field("pointerPress", &D::pointerPress)
      .field("rawPointerPress", &D::rawPointerPress)
      .field("lastPress", &D::lastPress)
      .field("pointerDrag", &D::pointerDrag)
      .field("pointerCurrentRaycast", &D::pointerCurrentRaycast)
      .field("pointerPressRaycast", &D::pointerPressRaycast)
      .readonly("hovered", &D::hovered)
      .property("enterEventCamera", &D::enterEventCamera)
      .property("pressEventCamera", &D::pressEventCamera)
      .method("IsPointerMoving", &D::IsPointerMoving)
      .method("IsScrolling", &D::IsScrolling)
      .enumeration("InputButton", {{"Left", 0}, {"Right", 1}, {"Middle", 2}});
}

// current needs no instance, as it calls a static function. The lambdas that take an EventSystem
// first adapt the engine's signatures: they fill in optional arguments and turn plain numbers into
// enum values.
HOSTWERK_BIND_AS(engine::EventSystem, "EventSystem") {
  cls.base<engine::Behaviour>()
      .property("current", [] { return EventSystem::current(); })
      .property("currentSelectedGameObject", &EventSystem::currentSelectedGameObject)
      .property("firstSelectedGameObject", &EventSystem::firstSelectedGameObject,
                &EventSystem::set_firstSelectedGameObject)
      .property("pixelDragThreshold", &EventSystem::pixelDragThreshold, &EventSystem::set_pixelDragThreshold)
      .property("sendNavigationEvents", &EventSystem::sendNavigationEvents, &EventSystem::set_sendNavigationEvents)
      .property("alreadySelecting", &EventSystem::alreadySelecting)
      .instanceMethod("SetSelectedGameObject",
                      [](EventSystem& es, engine::GameObject* go) { es.SetSelectedGameObject(go); })
      .instanceMethod("IsPointerOverGameObject", [](const EventSystem& es, std::optional<int> id) {
        // Without an id the question is about the mouse; a script asking about a touch has to pass
        // that pointer's id.
        return es.IsPointerOverGameObject(id.value_or(EventSystem::kMousePointer));
      })
      .instanceMethod("InjectPointerDown", [](EventSystem& es, int id, const Vector2& p, std::optional<int> button) {
        // The button number is cast as it stands, so scripts should pass a value of InputButton: 1
        // becomes Right, and an absent button becomes 0, Left.
        es.InjectPointerDown(id, p, static_cast<PointerEventData::InputButton>(button.value_or(0)));
      })
      .instanceMethod("InjectPointerMove", [](EventSystem& es, int id, const Vector2& p) { es.InjectPointerMove(id, p); })
      .instanceMethod("InjectPointerUp", [](EventSystem& es, int id, const Vector2& p, std::optional<int> button) {
        // The default is the same as for the press, so a down and an up that both leave out the
        // button speak of the same one.
        es.InjectPointerUp(id, p, static_cast<PointerEventData::InputButton>(button.value_or(0)));
      })
      .instanceMethod("InjectTap", [](EventSystem& es, int id, const Vector2& p) { es.InjectTap(id, p); })
      .instanceMethod("InjectScroll", [](EventSystem& es, const Vector2& p, const Vector2& delta) {
        // Position comes first, then the scroll amount. Both are Vector2, so swapping them raises
        // no type error.
        es.InjectScroll(p, delta);
      })
      .method("InjectSubmit", &EventSystem::InjectSubmit)
      .method("InjectCancel", &EventSystem::InjectCancel);
}

// Scripts add run-time entries with a function of the event data; the kinds of event are
// EventTrigger.EventTriggerType.
HOSTWERK_BIND_AS(engine::EventTrigger, "EventTrigger") {
  // RemoveAllListeners and entryCount work on the same triggers() list. Clearing it drops every
  // entry it holds, not just those that came from a script.
  cls.base<engine::UIBehaviour>()
      .instanceMethod("AddListener",
                      [](EventTrigger& t, int type, std::function<void(std::shared_ptr<BaseEventData>)> f) {
                        // Calling an empty std::function throws, so an empty listener is dropped
                        // here and no entry is made, rather than failing later when the event
                        // fires.
                        if (!f) return;
                        // The closure keeps its own copy of f, since the parameter is gone once
                        // AddListener returns. The event arrives by reference while the listener
                        // takes a shared pointer, and Share makes that step. The type is cast as
                        // it stands: 4 registers for PointerClick.
                        t.AddEntry(static_cast<engine::EventTriggerType>(type),
                                   [f](BaseEventData& d) { f(BaseEventData::Share(d)); });
                      })
      .instanceMethod("RemoveAllListeners", [](EventTrigger& t) { t.triggers().clear(); })
      .property("entryCount", [](EventTrigger& t) { return static_cast<int>(t.triggers().size()); })
      .enumeration("EventTriggerType",
                   {{"PointerEnter", 0}, {"PointerExit", 1}, {"PointerDown", 2}, {"PointerUp", 3}, {"PointerClick", 4},
                    {"Drag", 5}, {"Drop", 6}, {"Scroll", 7}, {"UpdateSelected", 8}, {"Select", 9}, {"Deselect", 10},
                    {"Move", 11}, {"InitializePotentialDrag", 12}, {"BeginDrag", 13}, {"EndDrag", 14},
                    {"Submit", 15}, {"Cancel", 16}});
}
