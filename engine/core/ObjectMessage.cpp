#include "engine/core/ObjectMessage.h"

#include <exception>
#include <mutex>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/ProcessState.h"

namespace engine {

namespace {
// Messages wait in a queue of their own, handed to the main-thread queue as one piece of work:
// a device that answers in bursts costs one post per frame, not one per answer.
struct Pending {
  std::string object, operation, text;
};
struct Queue {
  std::mutex mutex;
  std::vector<Pending> waiting;
  std::vector<Pending> spare;  // the last batch's storage, so a steady stream reallocates nothing
  bool posted = false;
};
Queue& queue() {
  static Queue q;
  return q;
}

void DeliverWaiting() {
  Queue& q = queue();
  std::vector<Pending> batch;
  {
    std::lock_guard lock(q.mutex);
    batch.swap(q.spare);
    batch.swap(q.waiting);
    q.posted = false;
  }
  // Within a batch the object found for a name is kept while it is alive, active and so named:
  // a burst of answers to one receiver searches the scene once.
  Ref<GameObject> found;
  for (const Pending& m : batch) {
    GameObject* target = found.get();
    if (!target || !target->activeInHierarchy() || target->name() != m.object) {
      target = GameObject::Find(m.object);
      found = target;
    }
    ObjectMessage::DeliverTo(target, m.object, m.operation, m.text);
  }
  batch.clear();
  std::lock_guard lock(q.mutex);
  if (q.spare.capacity() < batch.capacity()) q.spare.swap(batch);
}
}  // namespace

void ObjectMessage::Send(std::string objectName, std::string operation, std::string text) {
  Queue& q = queue();
  bool post = false;
  {
    std::lock_guard lock(q.mutex);
    q.waiting.push_back({std::move(objectName), std::move(operation), std::move(text)});
    post = !q.posted;
    q.posted = true;
  }
  if (post) MainThreadQueue::Post(&DeliverWaiting);
}

namespace {
// Messages still waiting go with the objects they were for.
const ProcessState::Reset kProcessReset(ProcessState::kObjects + 1, [] {
  Queue& q = queue();
  std::lock_guard lock(q.mutex);
  q.waiting.clear();
});
}  // namespace

bool ObjectMessage::Deliver(const std::string& objectName, const std::string& operation, const std::string& text) {
  return DeliverTo(GameObject::Find(objectName), objectName, operation, text);
}

bool ObjectMessage::DeliverTo(GameObject* target, const std::string& objectName, const std::string& operation,
                              const std::string& text) {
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
