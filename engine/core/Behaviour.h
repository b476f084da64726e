#pragma once
// A component with an enabled flag, the lifecycle hooks the frame loop calls, and routines.
//
// Lifecycle: Awake when the component is on an active object (at AddComponent, or when the
// object first becomes active), OnEnable after it, Start before the first Update, then per
// frame FixedUpdate (0..n fixed steps), Update, LateUpdate, OnGUI. Deactivation calls
// OnDisable and stops the component's routines; destruction calls OnDisable, then OnDestroy.
#include <cstdint>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace engine {

class Collider;
class Collision;

class Behaviour : public Component {
 public:
  Behaviour() = default;
  ~Behaviour() override;

  bool enabled() const { return enabled_; }
  void set_enabled(bool value);
  // Enabled, awake and on an object that is active in the hierarchy.
  bool isActiveAndEnabled() const;

  // Routines run on this component and stop with it (destruction, deactivation of its object).
  Coroutine StartCoroutine(Routine routine);
  void StopCoroutine(const Coroutine& routine);
  void StopAllCoroutines();

  // Delivery of a text message to an operation by name; true when this component handles it.
  virtual bool ReceiveMessage(std::string_view method, std::string_view argument) { return false; }

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnGUI() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationFocus(bool focused) {}
  virtual void OnApplicationPause(bool paused) {}
  // Physics events of the colliders on this object, raised after a fixed step (engine/physics).
  virtual void OnTriggerEnter(Collider& other) {}
  virtual void OnTriggerExit(Collider& other) {}
  virtual void OnCollisionEnter(const Collision& collision) {}

  bool awoken() const { return awoken_; }
  bool started() const { return started_; }

  // The per-frame passes a behaviour takes part in. The frame loop skips a behaviour in the
  // passes it leaves out, without touching it: most behaviours have nothing to do in most.
  enum Hook : uint8_t { kFixedUpdate = 1, kUpdate = 2, kLateUpdate = 4, kOnGUI = 8, kAllHooks = 15 };
  uint8_t hooks() const { return hooks_; }

 protected:
  // For a class that knows which hooks it uses; it keeps them current. Classes that never
  // call it take part in every pass.
  void SetHooks(uint8_t hooks);
  // For a class whose per-frame work reads members of its own far from the start of the
  // object: where they are (at most 64 bytes from `data` on), so that the frame passes fetch
  // them from memory ahead of the call, together with the start of the object. Call it in the
  // constructor. Without it the passes fetch the 64 bytes after the first 64.
  void SetFrameData(const void* data);

 private:
  friend class World;
  friend class GameObject;
  // Started, enabled, awake and on an active object: what the frame passes check, computed
  // when one of these changes so a pass reads one flag instead of the object.
  bool ComputeRunnable() const { return started_ && !destroyed() && isActiveAndEnabled(); }
  void RefreshRunnable();

  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enableDelivered_ = false;  // OnEnable called and OnDisable not yet
  bool runnable_ = false;
  uint8_t hooks_ = kAllHooks;
  uint16_t frameData_ = 64;  // offset of the per-frame data from the object's start
  size_t worldIndex_ = static_cast<size_t>(-1);
};

}  // namespace engine
