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

  // A shared handle on `d` for holders beyond the event (scripts): the event system's own
  // record when it is one, else a copy.
  template <class T>
  static std::shared_ptr<T> Share(T& d) {
    if (auto p = d.weak_from_this().lock()) return std::static_pointer_cast<T>(p);
    return std::make_shared<T>(d);
  }
  GameObject* selectedObject() const;
  void set_selectedObject(GameObject* go);

 private:
  EventSystem* system_;
  bool used_ = false;
};

}  // namespace engine
