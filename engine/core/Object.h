#pragma once
// Base of every engine object, and the weak handle Ref<T> that reads as empty once the object
// is destroyed. Liveness is a generation check in a slot table: no search, no allocation.
// Objects are created, read and destroyed on the main thread only.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class Object {
 public:
  explicit Object(std::string name = {});
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  const std::string& name() const { return name_; }
  virtual void set_name(std::string name) { name_ = std::move(name); }
  // Unique for the life of the process, never reused.
  int32_t GetInstanceID() const { return instanceId_; }
  // The engine's class name of this object ("GameObject", "Transform", "LuaBehaviour"...), as
  // its class registered it (engine/core/TypeRegistry.h). Not meaningful during construction.
  const char* TypeName() const;

  // Slot and generation of this object's handle.
  uint32_t handleSlot() const { return slot_; }
  uint32_t handleGeneration() const { return generation_; }
  // Whether the object has been destroyed (its memory may still exist until the frame ends).
  bool destroyed() const { return destroyed_; }
  // Left out when a tree is saved (a run-time render target, a helper object): references to
  // it are written as empty without a warning.
  bool dontSave() const { return dontSave_; }
  void set_dontSave(bool v) { dontSave_ = v; }

  // Slot-table check used by Ref: whether (slot, generation) still names a live object.
  static bool Alive(uint32_t slot, uint32_t generation) {
    return slot < table().size() && table()[slot].generation == generation && table()[slot].live;
  }

 protected:
  // Marks the object destroyed: every Ref to it reads as empty from now on.
  void MarkDestroyed();

 private:
  struct Slot {
    uint32_t generation = 0;
    bool live = false;
  };
  static std::vector<Slot>& table();
  static std::vector<uint32_t>& freeSlots();

  std::string name_;
  int32_t instanceId_;
  uint32_t slot_;
  uint32_t generation_;
  bool destroyed_ = false;
  bool dontSave_ = false;
  bool destroyPending_ = false;  // Destroy asked, carried out at the end of the frame (World)
  friend class World;
  mutable std::atomic<const char*> typeName_{nullptr};  // looked up once
};

// Weak reference to an engine object; empty when never set or when the object was destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) {  // NOLINT: implicit on purpose, a pointer converts to a weak handle
    if (p && !p->destroyed()) {
      ptr_ = p;
      slot_ = p->handleSlot();
      gen_ = p->handleGeneration();
    }
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}

  T* get() const { return (ptr_ && Object::Alive(slot_, gen_)) ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool empty() const { return get() == nullptr; }
  void reset() { ptr_ = nullptr; }

  // Same target (both empty counts as the same).
  template <class U>
  bool operator==(const Ref<U>& o) const { return static_cast<const void*>(get()) == static_cast<const void*>(o.get()); }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }

  // A checked downcast: empty when the target is of another class.
  template <class U>
  Ref<U> as() const { return Ref<U>(dynamic_cast<U*>(get())); }

 private:
  T* ptr_ = nullptr;
  uint32_t slot_ = 0;
  uint32_t gen_ = 0;
};

}  // namespace engine
