/*
 * Plays a three-step timeline on a single clock. OnEnable rewinds the clock and the flags, and
 * Update adds the frame time and activates each stage that has come due. The flags let a stage be
 * activated once per enabling, so one that other code switches off afterwards stays off.
 */
#include "framework/effects/TengEffect.h"

#include "engine/core/GameObject.h"
#include "engine/core/SavedFields.h"
#include "engine/core/Time.h"
#include "script/ClassBuilder.h"

HOSTWERK_COMPONENT(TengEffect, engine::Behaviour, engine::Field("teng1", &TengEffect::teng1),
                   engine::Field("teng2", &TengEffect::teng2), engine::Field("teng3", &TengEffect::teng3),
                   engine::Field("startTime1", &TengEffect::startTime1), engine::Field("startTime2", &TengEffect::startTime2),
                   engine::Field("startTime3", &TengEffect::startTime3));

void TengEffect::SetStages(bool active) {
  for (engine::Ref<engine::GameObject>* stage : {&teng1, &teng2, &teng3})
    if (engine::GameObject* go = stage->get()) go->SetActive(active);
}

void TengEffect::OnEnable() {
  isStart1 = isStart2 = isStart3 = false;
  time = 0;
  SetStages(false);
}

void TengEffect::Update() {
  time += engine::Time::deltaTime();
  struct Stage {
    engine::Ref<engine::GameObject>& object;
    float start;
    bool& started;
  };
  // Each Stage holds references, so setting `started` on the loop's copy still changes the member
  // flag.
  for (Stage s : {Stage{teng1, startTime1, isStart1}, Stage{teng2, startTime2, isStart2}, Stage{teng3, startTime3, isStart3}}) {
    // The comparison is strict: with starts 0, 1 and 2 and frames of 0.5 s, the stages go on at
    // 0.5, 1.5 and 2.5.
    if (time > s.start && !s.started) {
      s.started = true;
      if (engine::GameObject* go = s.object.get()) go->SetActive(true);
    }
  }
}

void TengEffect::OnDisable() { SetStages(false); }

// Kept from the game's scripts; tests reach it through the test kit.
HOSTWERK_WRAP(TengEffect, script::TestOnly) { cls.savedFields(); }
