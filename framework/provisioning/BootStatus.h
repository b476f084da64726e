#pragma once
// How the boot went, for a host that must say why it cannot go on: the headless player ends
// with an exit code per cause. The boot itself does not stop on it: a device shows the failure
// on the loading panel, as before. Main thread only; the first failure is the one kept.
#include <string>

class BootStatus {
 public:
  enum class Failure {
    None,
    Package,     // the package lacks what a package must have, or cannot be read
    Extraction,  // unpacking the packed resource file into the data folder stopped
    Manifest,    // the manifest bundle did not load
    Update,      // the update list or a file of it failed, or was refused
    NoMain,      // there is no script "Main", or it has no function Main.main
  };

  static void Fail(Failure failure, std::string reason);
  static Failure failure() { return failure_; }
  static const std::string& reason() { return reason_; }
  // Main.main was called and returned.
  static void MainReturned() { mainReturned_ = true; }
  static bool mainReturned() { return mainReturned_; }
  static void Reset();

  static const char* Name(Failure failure);

 private:
  static inline Failure failure_ = Failure::None;
  static inline std::string reason_;
  static inline bool mainReturned_ = false;
};
