#pragma once
// Process-wide state (the world, singletons, caches, settings read once) that a test puts back
// as a fresh process would have it. Each holder registers its own reset next to its state;
// tests call ResetAll() only. Resets run by stage, so that objects go before the services they
// use and settings last; within a stage, in registration order.
#include <functional>

namespace engine {

class ProcessState {
 public:
  enum Stage : int {
    kObjects = 0,     // scene objects and their behaviours
    kQueues = 10,     // work handed to the main thread, pending loads
    kAssets = 20,     // loaded bundles and resources
    kServices = 30,   // facade, managers, commands
    kSettings = 40,   // configuration, caches, flags
  };

  static void Register(int stage, std::function<void()> reset);
  static void ResetAll();

  // For a static in the holder's .cpp: `static const engine::ProcessState::Reset kReset(stage, fn);`
  struct Reset {
    Reset(int stage, std::function<void()> reset) { Register(stage, std::move(reset)); }
  };
};

}  // namespace engine
