#pragma once
// What every UI event carries: the event system it came from, whether a handler used it, and
// the selected object.
#include <memory>

namespace engine {

class EventSystem;
class GameObject;

class BaseEventData : public std::enable_shared_from_this<BaseEventData> {
 public:
  explicit BaseEventData(EventSystem* system = nullptr) : system_(system) {}
  virtual ~BaseEventData() = default;
  BaseEventData(const BaseEventData&) = default;
  BaseEventData& operator=(const BaseEventData&) = default;

  bool used() const { return used_; }
  void Use() { used_ = true; }
  void Reset() { used_ = false; }

  EventSystem* eventSystem() const { return system_; }
  GameObject* selectedObject() const;
  void set_selectedObject(GameObject* go);

 private:
  EventSystem* system_;
  bool used_ = false;
};

}  // namespace engine
