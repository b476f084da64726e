#pragma once
// A text message to an operation of a scene object named by its name, from any thread: the
// way the device side reaches a component. Delivered on the main thread at the start of the
// next frame (through MainThreadQueue), to the first active object of that name, by
// GameObject::SendMessage. No object or no behaviour taking the operation: a warning naming
// both, and the text is dropped. An exception from the receiver is logged at error level.
#include <string>

namespace engine {

class GameObject;

class ObjectMessage {
 public:
  // Thread-safe.
  static void Send(std::string objectName, std::string operation, std::string text);

  // Main thread: the delivery itself, now. Whether a behaviour took it.
  static bool Deliver(const std::string& objectName, const std::string& operation, const std::string& text);
  // The same to an object found already (null: none of that name).
  static bool DeliverTo(GameObject* target, const std::string& objectName, const std::string& operation,
                        const std::string& text);
};

}  // namespace engine
