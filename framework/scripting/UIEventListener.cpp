/*
 * Hands each UI event that reaches a scene object to the callback stored for that kind of event.
 * Every override passes its own field to one of the two Call overloads, chosen by the field's
 * delegate type, and an empty field ends the event there. Get attaches the component on first use,
 * so later calls for the same object work on the same callbacks. The binding at the end gives
 * scripts the fields and the overrides, so a script can assign a callback or fire one itself with
 * event data it holds.
 */
#include "framework/scripting/UIEventListener.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "script/ClassBuilder.h"

HOSTWERK_COMPONENT(UIEventListener, engine::EventTrigger);

// A null object throws instead of giving null back. The lookup must come before the add: a second
// call then returns the listener that already carries callbacks, rather than stacking another
// component on the object.
UIEventListener* UIEventListener::Get(engine::GameObject* go) {
  if (!go) throw std::invalid_argument("UIEventListener.Get: the object is null");
  if (auto* l = go->GetComponent<UIEventListener>()) return l;
  return go->AddComponent<UIEventListener>();
}

// The copy keeps the callback alive while it runs, should it replace itself.
void UIEventListener::Call(const VoidPointerDelegate& f, engine::PointerEventData& eventData) {
  // An unassigned field is a normal state; calling an empty std::function would throw
  // std::bad_function_call.
  if (!f) return;
  const VoidPointerDelegate keep = f;
  // The delegate takes a shared pointer while the event arrives as a reference, so Share supplies
  // the form the callback expects.
  keep(gameObject(), engine::BaseEventData::Share(eventData));
}

// The same steps for select and cancel, whose data is the base type and not pointer data.
void UIEventListener::Call(const VoidBaseDelegate& f, engine::BaseEventData& eventData) {
  if (!f) return;
  const VoidBaseDelegate keep = f;
  keep(gameObject(), engine::BaseEventData::Share(eventData));
}

// None of these overrides calls the EventTrigger version, so the trigger's entries for these
// events stay silent even when the field is empty.
void UIEventListener::OnPointerClick(engine::PointerEventData& d) { Call(onClick, d); }
void UIEventListener::OnPointerDown(engine::PointerEventData& d) { Call(onDown, d); }
void UIEventListener::OnPointerUp(engine::PointerEventData& d) { Call(onUp, d); }
void UIEventListener::OnPointerEnter(engine::PointerEventData& d) { Call(onEnter, d); }
void UIEventListener::OnPointerExit(engine::PointerEventData& d) { Call(onExit, d); }
void UIEventListener::OnSelect(engine::BaseEventData& d) { Call(onSelect, d); }
void UIEventListener::OnCancel(engine::BaseEventData& d) { Call(onCancel, d); }
void UIEventListener::OnScroll(engine::PointerEventData& d) { Call(onScroll, d); }
void UIEventListener::OnBeginDrag(engine::PointerEventData& d) { Call(onBeginDrag, d); }
void UIEventListener::OnDrag(engine::PointerEventData& d) { Call(onDrag, d); }
void UIEventListener::OnEndDrag(engine::PointerEventData& d) { Call(onEndDrag, d); }

// A script function assigned to a field becomes a callback of the field's type; scripts can
// also make the two callback types with UIEventListener.VoidPointerDelegate(f) and
// UIEventListener.VoidBaseDelegate(f).
HOSTWERK_WRAP(UIEventListener) {
  using L = UIEventListener;
  // The last two methods only return their argument: the script function has already become a
  // std::function when the parameter was read.
  cls.method("Get", &L::Get)
      .field("onClick", &L::onClick)
      .field("onDown", &L::onDown)
      .field("onUp", &L::onUp)
      .field("onEnter", &L::onEnter)
      .field("onExit", &L::onExit)
      .field("onSelect", &L::onSelect)
      .field("onCancel", &L::onCancel)
      .field("onScroll", &L::onScroll)
      .field("onBeginDrag", &L::onBeginDrag)
      .field("onDrag", &L::onDrag)
      .field("onEndDrag", &L::onEndDrag)
      .instanceMethod("OnPointerClick", [](L& l, engine::PointerEventData& d) { l.OnPointerClick(d); })
      .instanceMethod("OnPointerDown", [](L& l, engine::PointerEventData& d) { l.OnPointerDown(d); })
      .instanceMethod("OnPointerUp", [](L& l, engine::PointerEventData& d) { l.OnPointerUp(d); })
      .instanceMethod("OnPointerEnter", [](L& l, engine::PointerEventData& d) { l.OnPointerEnter(d); })
      .instanceMethod("OnPointerExit", [](L& l, engine::PointerEventData& d) { l.OnPointerExit(d); })
      .instanceMethod("OnSelect", [](L& l, engine::BaseEventData& d) { l.OnSelect(d); })
      .instanceMethod("OnCancel", [](L& l, engine::BaseEventData& d) { l.OnCancel(d); })
      .instanceMethod("OnScroll", [](L& l, engine::PointerEventData& d) { l.OnScroll(d); })
      .instanceMethod("OnBeginDrag", [](L& l, engine::PointerEventData& d) { l.OnBeginDrag(d); })
      .instanceMethod("OnDrag", [](L& l, engine::PointerEventData& d) { l.OnDrag(d); })
      .instanceMethod("OnEndDrag", [](L& l, engine::PointerEventData& d) { l.OnEndDrag(d); })
      .method("VoidPointerDelegate", [](L::VoidPointerDelegate f) { return f; })
      .method("VoidBaseDelegate", [](L::VoidBaseDelegate f) { return f; });
}
