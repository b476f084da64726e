#pragma once
// Moves a scene object (the actor) through two queues of timed steps, one of local positions
// and one of local rotations, that run side by side. Each step eases from wherever the actor
// is when it starts to its target, calls its callback, then the next step of its kind starts;
// a kind whose queue runs dry goes idle until the next Play. The actor's position and rotation
// tweens do the timing and easing; the director does nothing per frame itself.
//
// A callback that raises is logged at error level with its traceback, and its kind goes idle
// with the rest of its queue kept (the next Play resumes it); the other kind runs on. Init
// during a run stops both kinds without completion and leaves them idle, their queues kept.
// A destroyed director hears no more completions; with its actor destroyed, Play does nothing.
#include <functional>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/math/Vector3.h"
#include "engine/tween/Tween.h"

namespace engine {
class GameObject;
class PositionTween;
class RotationTween;
}  // namespace engine

class ZBTweenDirector : public engine::Behaviour {
 public:
  static constexpr int TYPE_POSITION = 0;
  static constexpr int TYPE_ROTATION = 1;
  using Callback = std::function<void()>;

  // One queued step.
  struct Command {
    engine::Vector3 value;  // local position, or local rotation as Euler angles in degrees
    float delay;
    float duration;
    Callback callback;
    int type;
    engine::Tween::Method method;
    Command(const engine::Vector3& value, float delay, float duration, int type, Callback callback,
            engine::Tween::Method method);
  };

  ZBTweenDirector();

  engine::Ref<engine::GameObject> m_actor;

  void Init();
  void Init(const engine::Vector3& pos, const engine::Vector3& rot);
  void AddNextPosition(const engine::Vector3& pos, float delay, float duration, Callback callback);
  // Throws std::invalid_argument for a method that is no easing.
  void AddNextPosition(const engine::Vector3& pos, float delay, float duration, Callback callback, int method);
  void AddNextRotation(const engine::Vector3& rot, float delay, float duration, Callback callback);
  void AddNextRotation(const engine::Vector3& rot, float delay, float duration, Callback callback, int method);
  void Play();
  void Clear();

  // For tests and tools: the state of each kind and the steps waiting.
  bool moving() const { return m_bMoving; }
  bool rotating() const { return m_bRotating; }
  size_t pendingCount() const { return m_commands.size(); }

 private:
  void AddNextInfo(const engine::Vector3& value, float delay, float duration, int type, Callback callback,
                   int method);
  void doNextTween(int type);
  void onMoveFinished();
  void onRotateFinished();
  void StepFinished(int type);
  engine::GameObject* Actor();
  engine::Tween* TweenOf(int type) const;
  bool& RunningFlag(int type) { return type == TYPE_POSITION ? m_bMoving : m_bRotating; }

  engine::Ref<engine::PositionTween> m_tPosition;
  engine::Ref<engine::RotationTween> m_tRotation;
  std::vector<Command> m_commands;
  Callback m_onMoveCallback;
  Callback m_onRotateCallback;
  bool m_bInit = false;
  bool m_bMoving = false;
  bool m_bRotating = false;
  unsigned m_initCount = 0;  // tells a callback's caller that the callback ran Init
};
