#pragma once
// The device's native layer as the scripts' bridges reach it: a class opened by name gives a
// handle, its static methods are called by name with text arguments, and the handle is
// released. Answers come back as text messages to a named scene object (ObjectMessage).
//
// This machine has no device side, so this is a stand-in. It knows only the classes it is
// given (Provide), with their methods; it fails on any other class or method, records every
// call, and logs class, method and the lengths of the texts, never the texts (they may carry
// tokens). It never answers by itself: Answer() is how a test or the player's device harness
// speaks for the device, to the receiver that the class's receiver-setting method named.
// Thread-safe.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

class DeviceBridgeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class DeviceBridge {
 public:
  // A class the device side offers. `receiverSetter`, when set, is the method whose two
  // arguments name the object and the operation that answers go to.
  struct Class {
    std::string name;
    std::vector<std::string> methods;
    std::string receiverSetter;
  };
  struct Call {
    std::string className;
    std::string method;
    std::vector<std::string> args;
  };
  using Handle = int64_t;  // 0 is no handle

  // Throws DeviceBridgeError for a class the device side does not offer.
  static Handle Open(const std::string& className);
  // Throws DeviceBridgeError for a released handle or a method the class does not have.
  static void CallStatic(Handle handle, const std::string& method, const std::vector<std::string>& args);
  // A released or unknown handle is ignored.
  static void Release(Handle handle);

  // --- the stand-in ---------------------------------------------------------------------------
  static void Provide(Class c);
  // Every call made so far, in order.
  static std::vector<Call> Calls();
  static size_t OpenHandles();
  // Called after each recorded call, on the caller's thread (the device harness listens).
  static void SetCallListener(std::function<void(const Call&)> listener);
  // Sends `text` to the receiver the last call of `className`'s receiver setter named, for
  // delivery at the next frame. False when no receiver has been named.
  static bool Answer(const std::string& className, std::string text);
  // Forgets classes, calls, handles, receivers and the listener.
  static void Reset();
};

}  // namespace engine
