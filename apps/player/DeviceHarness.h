#pragma once
// The device side of the player. A phone's application carries the bridge class the scripts
// open; the player offers it through the engine's device bridge stand-in. Answers come only
// from a device harness: a Lua file run in a machine of its own, so that the game's scripts
// cannot forge them. The harness sees:
//   Device.answer(text)                 answers the game through the receiver it named
//   function OnCall(class, method, ...) when it defines one: each call the game makes, with
//                                       its text arguments, as it is made
// Answers reach the game at the next frame. An error in OnCall is logged at error level.
#include <memory>
#include <optional>
#include <string>

namespace script {
class LuaState;
}

class DeviceHarness {
 public:
  // Throws std::runtime_error when the harness file cannot be read or fails to run.
  explicit DeviceHarness(const std::optional<std::string>& file);
  ~DeviceHarness();
  DeviceHarness(const DeviceHarness&) = delete;
  DeviceHarness& operator=(const DeviceHarness&) = delete;

 private:
  std::unique_ptr<script::LuaState> vm_;
};
