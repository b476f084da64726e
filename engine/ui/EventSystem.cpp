/*
 * Queues injected input and turns it, once a frame, into calls on the handlers of the objects hit.
 * Process takes the queue and passes each input to Handle, which finds the pointer's record, moves
 * it with a fresh hit test, and then presses, releases, scrolls or drags. The record carries the
 * state between inputs: what was pressed, what would be dragged, what is hovered. Handlers may
 * destroy objects at any call, so objects needed afterwards are mostly held as Ref and tested
 * again. Selection is kept apart from the pointers and receives submit and cancel.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/SavedFields.h"
#include "engine/core/Time.h"
#include "engine/ui/ExecuteEvents.h"
#include "engine/ui/GraphicRegistry.h"
#include "engine/ui/Selectable.h"

namespace engine {

HOSTWERK_COMPONENT(EventSystem, Behaviour,
                   Field<EventSystem>("pixelDragThreshold", &EventSystem::pixelDragThreshold,
                                      &EventSystem::set_pixelDragThreshold),
                   Field<EventSystem>("sendNavigationEvents", &EventSystem::sendNavigationEvents,
                                      &EventSystem::set_sendNavigationEvents),
                   Field<EventSystem>("firstSelectedGameObject", &EventSystem::firstSelectedGameObject,
                                      &EventSystem::set_firstSelectedGameObject));

namespace {
constexpr double kDoubleClickSeconds = 0.3;

// In order of enabling; the last one is current, so disabling it hands the role back to the one
// enabled before it.
std::vector<EventSystem*>& enabledSystems() {
  static std::vector<EventSystem*> list;
  return list;
}

// Finds the nearest transform that holds both objects. It can be one of the two itself, when one
// contains the other; null means they share no ancestor.
Transform* CommonRoot(GameObject* a, GameObject* b) {
  if (!a || !b) return nullptr;
  for (Transform* x = a->transform(); x; x = x->parent())
    for (Transform* y = b->transform(); y; y = y->parent())
      if (x == y) return x;
  return nullptr;
}
}  // namespace

EventSystem::EventSystem() : baseData_(std::make_shared<BaseEventData>(this)) {
  SetHooks(0);
  queue_.reserve(16);
  running_.reserve(16);
}

// The hook's lambda captures this, so it must not outlast the object.
EventSystem::~EventSystem() {
  if (hook_) Player::RemoveHook(hook_);
}

void EventSystem::set_firstSelectedGameObject(GameObject* go) { firstSelected_ = go; }

EventSystem* EventSystem::current() {
  auto& list = enabledSystems();
  return list.empty() ? nullptr : list.back();
}

EventSystem* EventSystem::EnsureCurrent() {
  if (EventSystem* es = current()) return es;
  return GameObject::Create("EventSystem")->AddComponent<EventSystem>();
}

void EventSystem::OnEnable() {
  enabledSystems().push_back(this);
  if (!hook_) hook_ = Player::AddHook(FramePhase::Begin, [this] { Process(); });
  // The first selection applies only when nothing is selected, so enabling again keeps a selection
  // that still exists.
  if (!selected_ && firstSelected_) SetSelectedGameObject(firstSelected_.get());
}

void EventSystem::OnDisable() {
  auto& list = enabledSystems();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  if (hook_) Player::RemoveHook(hook_);
  hook_ = 0;
}

PointerEventData* EventSystem::GetPointerEventData(int pointerId) const {
  for (auto& p : pointers_)
    if (p->pointerId == pointerId) return p.get();
  return nullptr;
}

// Records are kept after a release, because the next press needs lastPress and clickTime to count
// clicks. They are held by pointer, so adding one does not move the others.
PointerEventData* EventSystem::Pointer(int pointerId, bool create) {
  if (PointerEventData* p = GetPointerEventData(pointerId)) return p;
  if (!create) return nullptr;
  auto p = std::make_shared<PointerEventData>(this);
  p->pointerId = pointerId;
  pointers_.push_back(p);
  return p.get();
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
  PointerEventData* p = GetPointerEventData(pointerId);
  return p && p->pointerEnter;
}

void EventSystem::RaycastAll(const PointerEventData& data, std::vector<RaycastResult>& results) const {
  GraphicRegistry::RaycastAll(data.position, results);
}

void EventSystem::InjectPointerDown(int id, const Vector2& p, InputButton b) { queue_.push_back({Kind::Down, id, p, {}, b}); }
void EventSystem::InjectPointerMove(int id, const Vector2& p) { queue_.push_back({Kind::Move, id, p, {}, InputButton::Left}); }
void EventSystem::InjectPointerUp(int id, const Vector2& p, InputButton b) { queue_.push_back({Kind::Up, id, p, {}, b}); }
void EventSystem::InjectScroll(const Vector2& p, const Vector2& delta, int id) {
  queue_.push_back({Kind::Scroll, id, p, delta, InputButton::Left});
}
void EventSystem::InjectSubmit() { queue_.push_back({Kind::Submit, 0, {}, {}, InputButton::Left}); }
void EventSystem::InjectCancel() { queue_.push_back({Kind::Cancel, 0, {}, {}, InputButton::Left}); }
void EventSystem::InjectTap(int id, const Vector2& p) {
  InjectPointerDown(id, p);
  InjectPointerUp(id, p);
}

void EventSystem::Process() {
  if (queue_.empty()) return;
  // Input injected by a handler counts from the next frame.
  running_.swap(queue_);
  // A handler may destroy this event system; self is therefore tested before any member is read.
  // If it is only disabled, the loop stops and the rest of the batch is dropped.
  Ref<EventSystem> self(this);
  for (size_t i = 0; self && i < running_.size() && isActiveAndEnabled(); ++i) {
    const Input in = running_[i];
    Handle(in);
  }
  if (self) running_.clear();
}

void EventSystem::Handle(const Input& in) {
  switch (in.kind) {
    case Kind::Down: {
      PointerEventData* data = Pointer(in.pointerId, true);
      // A second button pressed meanwhile is ignored, and the release below must name the button
      // that began the press.
      if (data->pressed) return;  // already down
      data->button = in.button;
      MoveTo(*data, in.position);
      // MoveTo skips hovering for a touch that is not yet pressed, so its enter events are sent
      // here, ahead of the press.
      if (IsTouch(in.pointerId)) ExitAndEnter(*data, data->currentRaycastObject());
      Press(*data);
      return;
    }
    case Kind::Move: {
      // A mouse move creates the record, as the mouse hovers without a press; a touch move does
      // not.
      PointerEventData* data = Pointer(in.pointerId, !IsTouch(in.pointerId));
      if (!data || (IsTouch(in.pointerId) && !data->pressed)) return;
      MoveTo(*data, in.position);
      return;
    }
    case Kind::Up: {
      PointerEventData* data = Pointer(in.pointerId, false);
      if (!data || !data->pressed || data->button != in.button) return;
      // The pointer still counts as pressed here, so a release far from the last position can
      // begin a drag before Release ends it.
      MoveTo(*data, in.position);
      Release(*data);
      // A lifted touch leaves everything it was over; the mouse stays over what it hits.
      ExitAndEnter(*data, IsTouch(in.pointerId) ? nullptr : data->currentRaycastObject());
      return;
    }
    case Kind::Scroll:
      Scroll(in);
      return;
    case Kind::Submit:
    case Kind::Cancel:
      if (GameObject* sel = selected_.get()) {
        baseData_->Reset();
        if (in.kind == Kind::Submit)
          ExecuteEvents::Execute(sel, *baseData_, &ISubmitHandler::OnSubmit);
        else
          ExecuteEvents::Execute(sel, *baseData_, &ICancelHandler::OnCancel);
      }
      return;
  }
}

void EventSystem::Locate(PointerEventData& data, const Vector2& position) {
  // Must precede the new position, or the delta would be zero.
  data.delta = position - data.position;
  data.position = position;
  GraphicRegistry::RaycastTop(position, data.pointerCurrentRaycast);
}

void EventSystem::MoveTo(PointerEventData& data, const Vector2& position) {
  Locate(data, position);
  data.Reset();
  // Hovering is brought up to date before the drag, so drag handlers see the current pointerEnter.
  if (!IsTouch(data.pointerId) || data.pressed) ExitAndEnter(data, data.currentRaycastObject());
  if (data.pressed) Drag(data);
}

void EventSystem::Press(PointerEventData& data) {
  GameObject* over = data.currentRaycastObject();
  data.Reset();
  data.pressed = true;
  data.eligibleForClick = true;
  data.delta = {};
  data.dragging = false;
  data.useDragThreshold = true;
  data.pressPosition = data.position;
  data.pointerPressRaycast = data.pointerCurrentRaycast;

  // A press selects what takes selection there (nothing, when it is a disabled selectable).
  GameObject* toSelect = ExecuteEvents::GetEventHandler<ISelectHandler>(over);
  if (toSelect)
    if (auto* s = toSelect->GetComponent<Selectable>(); s && !s->IsInteractable()) toSelect = nullptr;
  if (toSelect != selected_.get()) SetSelectedGameObject(toSelect, &data);

  // OnPointerDown may destroy the object hit; the lookups below then get null.
  Ref<GameObject> keepOver(over);
  GameObject* pressed = ExecuteEvents::ExecuteHierarchy(keepOver.get(), data, &IPointerDownHandler::OnPointerDown);
  // When no object upward takes the down event, the nearest click handler becomes the pressed
  // object, so it can still be clicked.
  if (!pressed) pressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(keepOver.get());
  const float now = static_cast<float>(Time::unscaledTime());
  // Presses on one object at 1.0, 1.2 and 1.4 s count 1, 2 and 3; another at 1.8 s starts again at
  // 1. The gap is measured from the previous press, not from the first.
  if (pressed && pressed == data.lastPress.get() && now - data.clickTime < kDoubleClickSeconds)
    ++data.clickCount;
  else
    data.clickCount = 1;
  data.clickTime = now;
  data.pointerPress = pressed;
  data.rawPointerPress = keepOver.get();
  data.lastPress = pressed;
  // Looked up separately from the press, so a button inside a draggable list can take the press
  // while the list takes the drag.
  data.pointerDrag = ExecuteEvents::GetEventHandler<IDragHandler>(keepOver.get());
  if (GameObject* drag = data.pointerDrag.get())
    ExecuteEvents::Execute(drag, data, &IInitializePotentialDragHandler::OnInitializePotentialDrag);
}

void EventSystem::Drag(PointerEventData& data) {
  if (!data.pointerDrag) return;
  if (!data.dragging) {
    const float t = static_cast<float>(pixelDragThreshold_);
    // Squares are compared to avoid a root: at a threshold of 10, a move of (6, 8) gives 100 >=
    // 100 and begins the drag. Press sets useDragThreshold before the initialize handler runs,
    // which may clear it to drag at once.
    if (!data.useDragThreshold || (data.pressPosition - data.position).sqrMagnitude() >= t * t) {
      ExecuteEvents::Execute(data.pointerDrag.get(), data, &IBeginDragHandler::OnBeginDrag);
      data.dragging = true;
    }
  }
  if (!data.dragging) return;
  // The drag belongs to another object than the press, so the pressed one gets its up event now
  // and can no longer be clicked.
  if (data.pointerPress.get() != data.pointerDrag.get()) {
    ExecuteEvents::Execute(data.pointerPress.get(), data, &IPointerUpHandler::OnPointerUp);
    data.eligibleForClick = false;
    data.pointerPress = nullptr;
    data.rawPointerPress = nullptr;
  }
  if (data.IsPointerMoving()) ExecuteEvents::Execute(data.pointerDrag.get(), data, &IDragHandler::OnDrag);
}

void EventSystem::Release(PointerEventData& data) {
  Ref<GameObject> over(data.currentRaycastObject());
  data.Reset();
  // The order is up, then click or drop, then end drag; the press fields are cleared only after
  // the events that read them.
  ExecuteEvents::Execute(data.pointerPress.get(), data, &IPointerUpHandler::OnPointerUp);
  GameObject* clickHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over.get());
  // A click needs the release to lead to the same handler as the press. An object that took both
  // press and drag stays eligible, so releasing over it sends a click and no drop.
  if (data.pointerPress && data.pointerPress.get() == clickHandler && data.eligibleForClick)
    ExecuteEvents::Execute(clickHandler, data, &IPointerClickHandler::OnPointerClick);
  else if (data.pointerDrag && data.dragging)
    ExecuteEvents::ExecuteHierarchy(over.get(), data, &IDropHandler::OnDrop);
  data.eligibleForClick = false;
  data.pointerPress = nullptr;
  data.rawPointerPress = nullptr;
  // dragging is still true during OnEndDrag and is cleared after it.
  if (data.pointerDrag && data.dragging) ExecuteEvents::Execute(data.pointerDrag.get(), data, &IEndDragHandler::OnEndDrag);
  data.dragging = false;
  data.pointerDrag = nullptr;
  data.pressed = false;
}

// Moves the pointer's hover to newEnter, or off everything when it is null. Going from A/B to A/C
// exits B and enters C, while the shared parent A hears nothing.
void EventSystem::ExitAndEnter(PointerEventData& data, GameObject* newEnter) {
  Ref<GameObject> target(newEnter);
  if (!target || !data.pointerEnter) {
    // The list is moved out first, so a handler that changes hovered does not disturb this loop.
    auto leaving = std::move(data.hovered);
    data.hovered.clear();
    for (auto& h : leaving) ExecuteEvents::Execute(h.get(), data, &IPointerExitHandler::OnPointerExit);
    if (!target) {
      data.pointerEnter = nullptr;
      return;
    }
  }
  if (data.pointerEnter.get() == target.get()) return;
  Transform* common = CommonRoot(data.pointerEnter.get(), target.get());
  if (GameObject* old = data.pointerEnter.get()) {
    // The chain is collected before any handler runs, as a handler may reparent or destroy part of
    // it.
    std::vector<Ref<GameObject>> leaving;
    for (Transform* t = old->transform(); t && t != common; t = t->parent()) leaving.emplace_back(t->gameObject());
    for (auto& g : leaving) {
      ExecuteEvents::Execute(g.get(), data, &IPointerExitHandler::OnPointerExit);
      auto& h = data.hovered;
      h.erase(std::remove(h.begin(), h.end(), g), h.end());
    }
  }
  data.pointerEnter = target.get();
  // An exit handler may have destroyed the target.
  if (!target) return;
  std::vector<Ref<GameObject>> entering;
  for (Transform* t = target->transform(); t && t != common; t = t->parent()) entering.emplace_back(t->gameObject());
  for (auto& g : entering) {
    if (!g) continue;
    ExecuteEvents::Execute(g.get(), data, &IPointerEnterHandler::OnPointerEnter);
    data.hovered.push_back(g);
  }
}

void EventSystem::Scroll(const Input& in) {
  PointerEventData* data = Pointer(in.pointerId, !IsTouch(in.pointerId));
  if (!data || (IsTouch(in.pointerId) && !data->pressed)) return;
  // Scrolling hit-tests at its own position and, for a pressed pointer, can also drag.
  MoveTo(*data, in.position);
  data->scrollDelta = in.delta;
  data->Reset();
  ExecuteEvents::ExecuteHierarchy(data->currentRaycastObject(), *data, &IScrollHandler::OnScroll);
  // Cleared so that later events of this pointer do not carry the old scroll.
  data->scrollDelta = {};
}

void EventSystem::SetSelectedGameObject(GameObject* go, BaseEventData* data) {
  // A call from inside OnDeselect or OnSelect is logged and refused, so the two events of one
  // change are not interleaved with another.
  if (selecting_) {
    Log::Error("Attempting to select " + (go ? go->name() : std::string("nothing")) +
               " while already selecting an object.");
    return;
  }
  if (selected_.get() == go) return;
  selecting_ = true;
  BaseEventData& d = data ? *data : *baseData_;
  if (!data) baseData_->Reset();
  // During OnDeselect the old object is still the current selection; by OnSelect the new one is.
  ExecuteEvents::Execute(selected_.get(), d, &IDeselectHandler::OnDeselect);
  selected_ = go;
  ExecuteEvents::Execute(go, d, &ISelectHandler::OnSelect);
  selecting_ = false;
}

}  // namespace engine
