/*
 * Feeds queued steps to two tweens on the actor, one for position and one for rotation. Init
 * creates the tweens and hooks their completion; AddNextPosition and AddNextRotation append to one
 * shared list; Play starts each kind that is idle. From then on each completion goes through
 * StepFinished, which runs the step's callback, and doNextTween, which starts the next step of
 * that kind or marks it idle. Init must run before Play has any effect, but steps may be queued
 * before or after it.
 */
#include "framework/ui/ZBTweenDirector.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SavedFields.h"
#include "engine/core/Transform.h"
#include "engine/tween/PositionTween.h"
#include "engine/tween/RotationTween.h"
#include "script/ClassBuilder.h"

using engine::Vector3;

HOSTWERK_COMPONENT(ZBTweenDirector, engine::Behaviour, engine::Field("m_actor", &ZBTweenDirector::m_actor));

HOSTWERK_WRAP(ZBTweenDirector) {
  using D = ZBTweenDirector;
  using Cb = D::Callback;
  cls.savedFields()  // m_actor
      .method("Init", script::overloads(static_cast<void (D::*)()>(&D::Init),
                                        static_cast<void (D::*)(const Vector3&, const Vector3&)>(&D::Init)))
      .method("AddNextPosition",
              script::overloads(static_cast<void (D::*)(const Vector3&, float, float, Cb)>(&D::AddNextPosition),
                                static_cast<void (D::*)(const Vector3&, float, float, Cb, int)>(&D::AddNextPosition)))
      .method("AddNextRotation",
              script::overloads(static_cast<void (D::*)(const Vector3&, float, float, Cb)>(&D::AddNextRotation),
                                static_cast<void (D::*)(const Vector3&, float, float, Cb, int)>(&D::AddNextRotation)))
      .method("Play", &D::Play)
      .method("Clear", &D::Clear);
}

ZBTweenDirector::Command::Command(const Vector3& v, float d, float dur, int t, Callback cb, engine::Tween::Method m)
    : value(v), delay(d), duration(dur), callback(std::move(cb)), type(t), method(m) {}

// The director has no frame work of its own.
ZBTweenDirector::ZBTweenDirector() { SetHooks(0); }

engine::GameObject* ZBTweenDirector::Actor() {
  // Without an assigned actor the director moves its own object, and remembers that choice in
  // m_actor.
  if (!m_actor) m_actor = gameObject();
  return m_actor.get();
}

engine::Tween* ZBTweenDirector::TweenOf(int type) const {
  return type == TYPE_POSITION ? static_cast<engine::Tween*>(m_tPosition.get()) : m_tRotation.get();
}

void ZBTweenDirector::Init() {
  engine::GameObject* actor = Actor();
  if (!actor) throw std::runtime_error("ZBTweenDirector.Init: no actor");
  // Counted so that StepFinished can tell when a callback has called Init.
  ++m_initCount;
  // Aiming with no duration also stops a run in progress, without completion.
  engine::Transform* t = actor->transform();
  // The target is the pose the actor already has, so aiming moves nothing.
  m_tPosition = engine::PositionTween::Begin(actor, 0, t->localPosition());
  // The tweens belong to the actor and can finish after the director is gone. The Ref then reads
  // as null and the completion is dropped, where a captured plain pointer would dangle.
  const engine::Ref<ZBTweenDirector> self(this);
  m_tPosition->OnFinished = [self] {
    if (ZBTweenDirector* d = self.get()) d->onMoveFinished();
  };
  m_tRotation = engine::RotationTween::Begin(actor, 0, t->localEulerAngles());
  m_tRotation->OnFinished = [self] {
    if (ZBTweenDirector* d = self.get()) d->onRotateFinished();
  };
  // The callback of a step that was cut short is dropped and will not be called.
  m_onMoveCallback = nullptr;
  m_onRotateCallback = nullptr;
  m_bMoving = m_bRotating = false;
  m_bInit = true;
}

void ZBTweenDirector::Init(const Vector3& pos, const Vector3& rot) {
  engine::GameObject* actor = Actor();
  if (!actor) throw std::runtime_error("ZBTweenDirector.Init: no actor");
  // The pose is set first because Init() reads it back as the target of both tweens.
  actor->transform()->set_localPosition(pos);
  actor->transform()->set_localEulerAngles(rot);
  Init();
}

void ZBTweenDirector::AddNextPosition(const Vector3& pos, float delay, float duration, Callback callback) {
  AddNextInfo(pos, delay, duration, TYPE_POSITION, std::move(callback), engine::Tween::Linear);
}

void ZBTweenDirector::AddNextPosition(const Vector3& pos, float delay, float duration, Callback callback,
                                      int method) {
  AddNextInfo(pos, delay, duration, TYPE_POSITION, std::move(callback), method);
}

void ZBTweenDirector::AddNextRotation(const Vector3& rot, float delay, float duration, Callback callback) {
  AddNextInfo(rot, delay, duration, TYPE_ROTATION, std::move(callback), engine::Tween::Linear);
}

void ZBTweenDirector::AddNextRotation(const Vector3& rot, float delay, float duration, Callback callback,
                                      int method) {
  AddNextInfo(rot, delay, duration, TYPE_ROTATION, std::move(callback), method);
}

void ZBTweenDirector::AddNextInfo(const Vector3& value, float delay, float duration, int type, Callback callback,
                                  int method) {
  // Checked before anything is queued, so a refused step leaves the list as it was, and the cast
  // to the enum below stays within its range.
  if (method < 0 || method >= engine::Tween::kMethodCount)
    throw std::invalid_argument("ZBTweenDirector: no easing method " + std::to_string(method));
  m_commands.emplace_back(value, delay, duration, type, std::move(callback), static_cast<engine::Tween::Method>(method));
}

void ZBTweenDirector::Play() {
  if (!m_bInit || !m_tPosition || !m_tRotation) return;
  // A kind in mid-step is left alone, so calling Play again does not restart or skip a step.
  if (!m_bMoving) doNextTween(TYPE_POSITION);
  if (!m_bRotating) doNextTween(TYPE_ROTATION);
}

// Drops waiting steps only. A step in progress still finishes and calls its callback, and its kind
// then goes idle on the empty queue.
void ZBTweenDirector::Clear() { m_commands.clear(); }

void ZBTweenDirector::doNextTween(int type) {
  bool& running = RunningFlag(type);
  engine::Tween* tween = TweenOf(type);
  // Both kinds share the list, so the first entry of the wanted type is taken. With position A,
  // rotation B, position C queued, Play starts A and B together, and C waits for A alone.
  const auto next = std::find_if(m_commands.begin(), m_commands.end(), [type](const Command& c) { return c.type == type; });
  if (next == m_commands.end() || !tween) {
    running = false;
    return;
  }
  // Moved out before the erase, which invalidates the iterator and destroys the entry.
  Command step = std::move(*next);
  m_commands.erase(next);
  engine::Transform* actor = tween->transform();
  // Read when the step starts, not when it was queued, so it picks up any move made in between.
  tween->from = type == TYPE_POSITION ? actor->localPosition() : actor->localEulerAngles();
  tween->to = step.value;
  tween->delay = step.delay;
  tween->duration = step.duration;
  tween->method = step.method;
  (type == TYPE_POSITION ? m_onMoveCallback : m_onRotateCallback) = std::move(step.callback);
  tween->ResetToBeginning();
  tween->Play(true);
  running = true;
}

void ZBTweenDirector::onMoveFinished() { StepFinished(TYPE_POSITION); }

void ZBTweenDirector::onRotateFinished() { StepFinished(TYPE_ROTATION); }

// The running flag stays true while the callback runs. A Play made inside it therefore starts
// nothing of this kind, and a step it adds is found by doNextTween afterwards.
void ZBTweenDirector::StepFinished(int type) {
  // Taken out: the step's function is released after its one call.
  const Callback callback = std::exchange(type == TYPE_POSITION ? m_onMoveCallback : m_onRotateCallback, nullptr);
  const unsigned initCount = m_initCount;
  if (callback) {
    try {
      callback();
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("ZBTweenDirector: the callback of a ") +
                         (type == TYPE_POSITION ? "position" : "rotation") + " step failed: " + e.what());
      // The callback may have destroyed the director before it raised, so the flag is touched only
      // if it still exists.
      if (!destroyed()) RunningFlag(type) = false;
      return;
    }
  }
  // The callback may have destroyed the director, or started it over with Init.
  if (destroyed() || initCount != m_initCount) return;
  doNextTween(type);
}
