#pragma once
// Small functions for the scripts and the system.

class Util {
 public:
  // Whether the device can run the game; always true.
  static bool CheckEnvironment();
};
