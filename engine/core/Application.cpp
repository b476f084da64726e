/*
 * Answers the application queries that need more than a plain read, and records quit requests.
 * Quitting is cooperative: the request and its code are stored for the frame loop to notice.
 */
#include "engine/core/Application.h"

#include "engine/core/ProcessState.h"

namespace engine {

std::string Application::platformName() {
  switch (platform_) {
    case RuntimePlatform::OSXEditor: return "OSXEditor";
    case RuntimePlatform::OSXPlayer: return "OSXPlayer";
    case RuntimePlatform::WindowsPlayer: return "WindowsPlayer";
    case RuntimePlatform::WindowsEditor: return "WindowsEditor";
    case RuntimePlatform::IPhonePlayer: return "IPhonePlayer";
    case RuntimePlatform::Android: return "Android";
    case RuntimePlatform::LinuxPlayer: return "LinuxPlayer";
    case RuntimePlatform::LinuxEditor: return "LinuxEditor";
  }
  // Reached for a value outside the enumerators, which a cast from int can produce.
  return "Unknown";
}

std::string Application::streamingAssetsPath() {
  if (!streamingAssetsPath_.empty()) return streamingAssetsPath_;
  // Derived on each call, so it follows a later set_dataPath: "/d" gives "/d/StreamingAssets".
  return dataPath_ + "/StreamingAssets";
}

void Application::Quit(int exitCode) {
  quitRequested_ = true;
  exitCode_ = exitCode;
}

}  // namespace engine

namespace {
// A process reset clears the quit request and code; platform and paths stay.
const engine::ProcessState::Reset kProcessReset(engine::ProcessState::kSettings, [] { engine::Application::ClearQuit(); });
}  // namespace
