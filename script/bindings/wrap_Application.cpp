// The application and its platform for scripts; platform kinds and reachability as numbers
// with named read-only tables of them.
#include "engine/core/Application.h"

#include "script/ClassBuilder.h"

namespace {
using engine::Application;
using engine::NetworkReachability;
using engine::RuntimePlatform;
}  // namespace

// Exposes facts about the running application, plus two sets of constants to compare them with.
// The platform property goes with the RuntimePlatform names, and internetReachability with those
// of NetworkReachability. Only targetFrameRate can be assigned; the other properties have a getter
// alone.
HOSTWERK_BIND_AS(engine::Application, "Application") {
  // The exit code is optional: Quit() passes 0 and Quit(3) passes 3.
  cls.property("platform", &Application::platform)
      .property("isEditor", &Application::isEditor)
      .property("isMobilePlatform", &Application::isMobilePlatform)
      .property("persistentDataPath", [] { return Application::persistentDataPath(); })
      .property("dataPath", [] { return Application::dataPath(); })
      .property("streamingAssetsPath", &Application::streamingAssetsPath)
      .property("targetFrameRate", &Application::targetFrameRate, &Application::set_targetFrameRate)
      .property("internetReachability", &Application::internetReachability)
      .method("Quit", [](std::optional<int> code) { Application::Quit(code.value_or(0)); });
}

// Each constant is cast from its enumerator instead of being written as a literal, so a renumbered
// enum needs no edit here. A new enumerator stays unknown to scripts until it gets a line.
HOSTWERK_BIND_AS(engine::RuntimePlatform, "RuntimePlatform") {
  cls.constant("OSXEditor", static_cast<int>(RuntimePlatform::OSXEditor))
      .constant("OSXPlayer", static_cast<int>(RuntimePlatform::OSXPlayer))
      .constant("WindowsPlayer", static_cast<int>(RuntimePlatform::WindowsPlayer))
      .constant("WindowsEditor", static_cast<int>(RuntimePlatform::WindowsEditor))
      .constant("IPhonePlayer", static_cast<int>(RuntimePlatform::IPhonePlayer))
      .constant("Android", static_cast<int>(RuntimePlatform::Android))
      .constant("LinuxPlayer", static_cast<int>(RuntimePlatform::LinuxPlayer))
      .constant("LinuxEditor", static_cast<int>(RuntimePlatform::LinuxEditor));
}

HOSTWERK_BIND_AS(engine::NetworkReachability, "NetworkReachability") {
  // Same scheme as RuntimePlatform: the numbers follow the engine's enum, the names are spelled
  // out by hand.
  cls.constant("NotReachable", static_cast<int>(NetworkReachability::NotReachable))
      .constant("ReachableViaCarrierDataNetwork",
                static_cast<int>(NetworkReachability::ReachableViaCarrierDataNetwork))
      .constant("ReachableViaLocalAreaNetwork",
                static_cast<int>(NetworkReachability::ReachableViaLocalAreaNetwork));
}
