/*
 * Gives UI tests a reset process with one event system, and collects what components receive in
 * one ordered list of strings that a test can compare with what it expects. The handlers ignore
 * the event data: each passes itself and a fixed word to Note, which appends to the list behind
 * events(). UiTest resets the process and clears that list before each test body, so a test makes
 * its canvases and images after SetUp. Which handler interfaces a recorder implements is the whole
 * difference between the two recorder classes.
 */
#pragma once
// A screen of 1280 x 720 pixels with an event system, and helpers that make canvases and
// images on it. Components that record the UI events they get, as "Object:event" lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIBehaviour.h"

namespace uitest {

using namespace engine;

// The list is a static inside an inline function, so all source files of a test program share one
// list, built at the first call. It is returned by reference, which lets a test clear it halfway
// and check only the events that follow.
inline std::vector<std::string>& events() {
  static std::vector<std::string> e;
  return e;
}

// The component must already sit on a game object, since the name is read from there. A press on
// an object named "Ok" adds "Ok:down".
inline void Note(const Component* c, const char* what) { events().push_back(c->gameObject()->name() + ":" + what); }

// Takes every pointer event, drags included, and selection.
class Recorder : public UIBehaviour,
                 public IPointerEnterHandler,
                 public IPointerExitHandler,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IInitializePotentialDragHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler,
                 public IDropHandler,
                 public IScrollHandler,
                 public ISelectHandler,
                 public IDeselectHandler,
                 public ISubmitHandler,
                 public ICancelHandler {
 public:
  void OnPointerEnter(PointerEventData&) override { Note(this, "enter"); }
  void OnPointerExit(PointerEventData&) override { Note(this, "exit"); }
  void OnPointerDown(PointerEventData&) override { Note(this, "down"); }
  void OnPointerUp(PointerEventData&) override { Note(this, "up"); }
  void OnPointerClick(PointerEventData&) override { Note(this, "click"); }
  // The words are plain literals that tests match exactly, so changing one here breaks each
  // expectation that spells it.
  void OnInitializePotentialDrag(PointerEventData&) override { Note(this, "potentialDrag"); }
  void OnBeginDrag(PointerEventData&) override { Note(this, "beginDrag"); }
  void OnDrag(PointerEventData&) override { Note(this, "drag"); }
  void OnEndDrag(PointerEventData&) override { Note(this, "endDrag"); }
  void OnDrop(PointerEventData&) override { Note(this, "drop"); }
  void OnScroll(PointerEventData&) override { Note(this, "scroll"); }
  void OnSelect(BaseEventData&) override { Note(this, "select"); }
  void OnDeselect(BaseEventData&) override { Note(this, "deselect"); }
  void OnSubmit(BaseEventData&) override { Note(this, "submit"); }
  void OnCancel(BaseEventData&) override { Note(this, "cancel"); }
};

// Takes presses, clicks and hovering only (as a button does): drags go past it.
class PressRecorder : public UIBehaviour,
                      public IPointerEnterHandler,
                      public IPointerExitHandler,
                      public IPointerDownHandler,
                      public IPointerUpHandler,
                      public IPointerClickHandler {
 public:
  // These are the same words that Recorder uses, so only the object name in front tells which
  // component took the event.
  void OnPointerEnter(PointerEventData&) override { Note(this, "enter"); }
  void OnPointerExit(PointerEventData&) override { Note(this, "exit"); }
  void OnPointerDown(PointerEventData&) override { Note(this, "down"); }
  void OnPointerUp(PointerEventData&) override { Note(this, "up"); }
  void OnPointerClick(PointerEventData&) override { Note(this, "click"); }
};

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset comes before the event system is made, so that es belongs to the fresh state and
    // not to the one being dropped.
    ProcessState::ResetAll();
    Screen::SetResolution(1280, 720);
    events().clear();
    es = GameObject::Create("EventSystem")->AddComponent<EventSystem>();
  }
  void TearDown() override { ProcessState::ResetAll(); }

  static Canvas* MakeCanvas(const std::string& name, int sortingOrder = 0) {
    GameObject* go = GameObject::Create(name);
    auto* c = go->AddComponent<Canvas>();
    c->set_sortingOrder(sortingOrder);
    return c;
  }
  // An image of `size` canvas units whose centre is `position` from its parent's centre.
  static Image* MakeImage(Component* parent, const std::string& name, Vector2 position, Vector2 size) {
    // The parent is set before the size and position, because the anchored position is meant
    // relative to that parent.
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(parent->transform(), false);
    auto* img = go->AddComponent<Image>();
    auto* rt = img->rectTransform();
    rt->set_sizeDelta(size);
    rt->set_anchoredPosition(position);
    return img;
  }
  // The name comes from the first hit, so this relies on RaycastAll putting the topmost one at the
  // front. With no hit the answer is "-", which a test should therefore not use as an object name.
  // The probe is a local event, made for this one query.
  static std::string TopAt(Vector2 p) {
    RaycastResult r;
    EventSystem* system = EventSystem::current();
    PointerEventData probe(system);
    probe.position = p;
    std::vector<RaycastResult> hits;
    system->RaycastAll(probe, hits);
    return hits.empty() ? std::string("-") : hits.front().gameObject->name();
  }

  EventSystem* es = nullptr;
};

}  // namespace uitest
