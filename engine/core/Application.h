#pragma once
// What the engine knows of the application and its platform. The player sets the platform and
// paths at start; tests set them freely.
#include <string>

namespace engine {

// Platform kinds with the engine's numeric codes.
enum class RuntimePlatform : int {
  OSXEditor = 0,
  OSXPlayer = 1,
  WindowsPlayer = 2,
  WindowsEditor = 7,
  IPhonePlayer = 8,
  Android = 11,
  LinuxPlayer = 13,
  LinuxEditor = 16,
};

enum class NetworkReachability : int { NotReachable = 0, ReachableViaCarrierDataNetwork = 1, ReachableViaLocalAreaNetwork = 2 };

class Application {
 public:
  static RuntimePlatform platform() { return platform_; }
  static void set_platform(RuntimePlatform p) { platform_ = p; }
  static std::string platformName();
  static bool isMobilePlatform() { return platform_ == RuntimePlatform::Android || platform_ == RuntimePlatform::IPhonePlayer; }
  static bool isEditor() {
    return platform_ == RuntimePlatform::OSXEditor || platform_ == RuntimePlatform::WindowsEditor || platform_ == RuntimePlatform::LinuxEditor;
  }

  // Writable per-application folder (no trailing "/").
  static const std::string& persistentDataPath() { return persistentDataPath_; }
  static void set_persistentDataPath(std::string p) { persistentDataPath_ = std::move(p); }
  // The application's own data: on Android the installed package file, elsewhere a folder.
  static const std::string& dataPath() { return dataPath_; }
  static void set_dataPath(std::string p) { dataPath_ = std::move(p); }
  // dataPath + "/StreamingAssets" unless set.
  static std::string streamingAssetsPath();
  static void set_streamingAssetsPath(std::string p) { streamingAssetsPath_ = std::move(p); }

  static int targetFrameRate() { return targetFrameRate_; }
  static void set_targetFrameRate(int r) { targetFrameRate_ = r; }
  static NetworkReachability internetReachability() { return reachability_; }
  static void set_internetReachability(NetworkReachability r) { reachability_ = r; }

  // Asks the frame loop to stop; the player exits with the code.
  static void Quit(int exitCode = 0);
  static bool quitRequested() { return quitRequested_; }
  static int exitCode() { return exitCode_; }
  static void ClearQuit() {
    quitRequested_ = false;
    exitCode_ = 0;
  }

 private:
  static inline RuntimePlatform platform_ = RuntimePlatform::LinuxPlayer;
  static inline std::string persistentDataPath_ = "/tmp/hostwerk/persistent";
  static inline std::string dataPath_ = "/tmp/hostwerk/data";
  static inline std::string streamingAssetsPath_;
  static inline int targetFrameRate_ = -1;
  static inline NetworkReachability reachability_ = NetworkReachability::ReachableViaLocalAreaNetwork;
  static inline bool quitRequested_ = false;
  static inline int exitCode_ = 0;
};

}  // namespace engine
