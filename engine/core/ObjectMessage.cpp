#include "engine/core/ObjectMessage.h"

#include <exception>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"

namespace engine {

void ObjectMessage::Send(std::string objectName, std::string operation, std::string text) {
  MainThreadQueue::Post([objectName = std::move(objectName), operation = std::move(operation), text = std::move(text)] {
    Deliver(objectName, operation, text);
  });
}

bool ObjectMessage::Deliver(const std::string& objectName, const std::string& operation, const std::string& text) {
  GameObject* target = GameObject::Find(objectName);
  bool taken = false;
  try {
    taken = target && target->SendMessage(operation, text);
  } catch (const std::exception& e) {
    Log::Error("Message " + operation + " to " + objectName + " failed: " + e.what());
    return true;
  }
  if (!taken)
    Log::Warning("Message " + operation + " to " + objectName + " has no receiver" +
                 (target ? std::string() : std::string(" (no active object of that name)")) + "; dropped");
  return taken;
}

}  // namespace engine
