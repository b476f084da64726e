/*
 * Keeps a table of classes, open handles and answer receivers behind one mutex, and records each
 * accepted call. A class must be provided before Open gives a handle, and CallStatic checks handle
 * and method before it records anything. A call to the class's receiver setter also stores where
 * Answer sends its text. Answer is built to run often from any thread, so it normally works from a
 * per-thread copy of the receiver.
 */
#include "engine/device/DeviceBridge.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <map>
#include <mutex>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/ObjectMessage.h"
#include "engine/core/ProcessState.h"

namespace engine {
namespace {

struct Receiver {
  std::string object, operation;
};

struct State {
  std::mutex mutex;
  std::map<std::string, DeviceBridge::Class, std::less<>> classes;
  std::map<DeviceBridge::Handle, std::string> handles;
  std::map<std::string, Receiver, std::less<>> receivers;
  std::vector<DeviceBridge::Call> calls;
  std::function<void(const DeviceBridge::Call&)> listener;
  DeviceBridge::Handle next = 1;
  // Bumped whenever `receivers` changes: an answering thread keeps its own copy of the receiver
  // it answered last and takes the lock only when this moved.
  std::atomic<uint64_t> receiversVersion{1};
};

struct AnswerCache {
  // The shared version starts at 1, so 0 forces a lookup on a thread's first answer.
  uint64_t version = 0;
  std::string className;
  std::optional<Receiver> receiver;
};
thread_local AnswerCache answerCache;

State& state() {
  static State s;
  return s;
}

std::string Lengths(const std::vector<std::string>& args) {
  std::string out;
  // Two texts of 5 and 0 bytes give "5, 0".
  for (const auto& a : args) out += (out.empty() ? "" : ", ") + std::to_string(a.size());
  return out;
}

}  // namespace

DeviceBridge::Handle DeviceBridge::Open(const std::string& className) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (!s.classes.count(className)) throw DeviceBridgeError("device class not found: " + className);
  // Numbers start at 1 and only rise, even across Reset, so an old handle never comes to mean a
  // newer one.
  Handle h = s.next++;
  s.handles.emplace(h, className);
  Log::Info("device bridge: opened " + className);
  return h;
}

void DeviceBridge::CallStatic(Handle handle, const std::string& method, const std::vector<std::string>& args) {
  State& s = state();
  std::function<void(const Call&)> listener;
  Call call;
  {
    std::lock_guard lock(s.mutex);
    auto h = s.handles.find(handle);
    if (h == s.handles.end()) throw DeviceBridgeError("device bridge: no open class for this handle");
    // The class is always found: Provide only adds or replaces, and Reset clears classes and
    // handles together.
    const Class& c = s.classes.at(h->second);
    if (std::find(c.methods.begin(), c.methods.end(), method) == c.methods.end())
      throw DeviceBridgeError("device method not found: " + c.name + "." + method);
    if (method == c.receiverSetter) {
      if (args.size() != 2) throw DeviceBridgeError(c.name + "." + method + " takes an object and an operation");
      s.receivers[c.name] = {args[0], args[1]};
      // Bumped under the lock, together with the change it announces.
      s.receiversVersion.fetch_add(1, std::memory_order_release);
    }
    call = {c.name, method, args};
    s.calls.push_back(call);
    // Copied so that it can be called after the lock is gone. A listener may then use the bridge
    // itself, where locking the same mutex again would deadlock.
    listener = s.listener;
  }
  Log::Info("device bridge: " + call.className + "." + method + " (text lengths: " + Lengths(args) + ")");
  if (listener) listener(call);
}

void DeviceBridge::Release(Handle handle) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.handles.erase(handle);
}

void DeviceBridge::Provide(Class c) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  std::string name = c.name;
  // A second class of the same name replaces the first. Handles store only the name, so open ones
  // see the new methods at once.
  s.classes[name] = std::move(c);
}

std::vector<DeviceBridge::Call> DeviceBridge::Calls() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.calls;
}

size_t DeviceBridge::OpenHandles() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.handles.size();
}

void DeviceBridge::SetCallListener(std::function<void(const Call&)> listener) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.listener = std::move(listener);
}

bool DeviceBridge::Answer(const std::string& className, std::string text) {
  State& s = state();
  AnswerCache& cache = answerCache;
  const uint64_t version = s.receiversVersion.load(std::memory_order_acquire);
  if (cache.version != version || cache.className != className) {
    std::lock_guard lock(s.mutex);
    auto it = s.receivers.find(className);
    // Having no receiver is remembered as well, so repeated answers to nobody stay off the lock.
    cache.receiver = it == s.receivers.end() ? std::nullopt : std::optional<Receiver>(it->second);
    cache.className = className;
    // Read again under the lock, since the number loaded above may be older than the receiver just
    // copied. Writers hold the same lock, so relaxed order is enough.
    cache.version = s.receiversVersion.load(std::memory_order_relaxed);
  }
  if (!cache.receiver) return false;
  // Sent without holding the lock, from this thread's own copy.
  ObjectMessage::Send(cache.receiver->object, cache.receiver->operation, std::move(text));
  return true;
}

namespace {
const ProcessState::Reset kProcessReset(ProcessState::kServices, [] { DeviceBridge::Reset(); });
}  // namespace

void DeviceBridge::Reset() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.classes.clear();
  s.handles.clear();
  s.receivers.clear();
  s.calls.clear();
  s.listener = nullptr;
  // Makes each thread drop its remembered receiver at its next answer.
  s.receiversVersion.fetch_add(1, std::memory_order_release);
}

}  // namespace engine
