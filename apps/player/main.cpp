// hostwerk-player: boots a game package. It builds the first scene (the boot object
// "GameManager" carrying Main), steps frames until a budget runs out or the scripts quit, and
// writes every log line to standard output as "[level] TEXT". While the loading panel is up it
// shows the panel's status text and progress: one live line on a terminal, otherwise a
// "[loading] TEXT N%" line whenever they change, and "[loading] done" when it goes.
//
// Exit status: the scripts' quit code when they quit; 0 at the end of the budget; 1 when the
// boot fails (the package or the data folder is unusable, an exception leaves a frame, or an
// error is logged during the first frame, where the start-up runs); 2 for a bad command line.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <mutex>
#include <system_error>

#include <unistd.h>

#include "DeviceHarness.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/World.h"
#include "framework/config/AppConst.h"
#include "framework/provisioning/AppView.h"
#include "framework/provisioning/UpdateSecurity.h"
#include "framework/startup/Main.h"

namespace fs = std::filesystem;

namespace {

constexpr float kFastFrame = 1.0f / 30.0f;

constexpr const char* kUsage =
    "usage: hostwerk-player [options]\n"
    "  --package PATH     the application package, a folder or a zip archive. It becomes the\n"
    "                     application data path: on android the package itself (its content\n"
    "                     is PATH!/assets/), on iphone PATH/Raw/, elsewhere PATH/StreamingAssets/\n"
    "  --data DIR         persistent data folder (default: <temp>/hostwerk-player); created\n"
    "                     when missing. Only mobile platforms keep their data there; the others\n"
    "                     use the configuration's own folder rules\n"
    "  --platform KIND    android (default), iphone, linux, windows or osx-editor\n"
    "  --frames N         stop after N frames\n"
    "  --seconds S        stop after S seconds (with --fast: S seconds of 1/30 s frames)\n"
    "  --fast             deterministic frames of 1/30 s, without pacing\n"
    "  --update           turn the update download step on\n"
    "  --update-url URL   base URL of the update server\n"
    "  --update-key FILE  the publisher's Ed25519 public key (PEM): update lists must carry\n"
    "                     its signature (files.txt.sig) or are refused\n"
    "  --device-harness FILE  a Lua file, in a machine of its own, that answers for the device\n"
    "                     side of the native bridge (Device.answer(text), OnCall(class, method, ...))\n";

struct Options {
  std::optional<std::string> package;
  std::optional<std::string> data;
  engine::RuntimePlatform platform = engine::RuntimePlatform::Android;
  std::optional<long> frames;
  std::optional<double> seconds;
  bool fast = false;
  bool update = false;
  std::optional<std::string> updateUrl;
  std::optional<std::string> updateKey;
  std::optional<std::string> deviceHarness;
};

struct UsageError {
  std::string text;
};

std::optional<engine::RuntimePlatform> ParsePlatform(std::string_view s) {
  using engine::RuntimePlatform;
  if (s == "android") return RuntimePlatform::Android;
  if (s == "iphone") return RuntimePlatform::IPhonePlayer;
  if (s == "linux") return RuntimePlatform::LinuxPlayer;
  if (s == "windows") return RuntimePlatform::WindowsPlayer;
  if (s == "osx-editor") return RuntimePlatform::OSXEditor;
  return std::nullopt;
}

long ParseCount(const std::string& flag, const std::string& s) {
  size_t used = 0;
  long v = -1;
  try {
    v = std::stol(s, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != s.size() || v < 0) throw UsageError{flag + " needs a whole number of 0 or more, not \"" + s + "\""};
  return v;
}

double ParseSeconds(const std::string& flag, const std::string& s) {
  size_t used = 0;
  double v = -1;
  try {
    v = std::stod(s, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != s.size() || !(v >= 0) || !std::isfinite(v))
    throw UsageError{flag + " needs a number of seconds of 0 or more, not \"" + s + "\""};
  return v;
}

Options ParseArgs(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw UsageError{arg + " needs a value"};
      return argv[++i];
    };
    if (arg == "--package") {
      o.package = value();
    } else if (arg == "--data") {
      o.data = value();
    } else if (arg == "--platform") {
      std::string p = value();
      auto kind = ParsePlatform(p);
      if (!kind) throw UsageError{"unknown platform \"" + p + "\""};
      o.platform = *kind;
    } else if (arg == "--frames") {
      o.frames = ParseCount(arg, value());
    } else if (arg == "--seconds") {
      o.seconds = ParseSeconds(arg, value());
    } else if (arg == "--fast") {
      o.fast = true;
    } else if (arg == "--update") {
      o.update = true;
    } else if (arg == "--update-url") {
      o.updateUrl = value();
      if (o.updateUrl->empty()) throw UsageError{"--update-url needs a URL"};
    } else if (arg == "--update-key") {
      o.updateKey = value();
    } else if (arg == "--device-harness") {
      o.deviceHarness = value();
    } else if (arg == "--help" || arg == "-h") {
      throw UsageError{};
    } else {
      throw UsageError{"unknown option \"" + arg + "\""};
    }
  }
  return o;
}

std::atomic<int> errorsLogged{0};

// The loading panel's status and progress on standard output. Log lines may come from any
// thread, so everything written goes through one lock.
class LoadingDisplay {
 public:
  LoadingDisplay() : live_(::isatty(STDOUT_FILENO) == 1) {}

  void LogLine(engine::LogLevel level, std::string_view text) {
    std::lock_guard lock(mutex_);
    if (live_ && drawn_) std::fputs("\r\033[K", stdout);
    std::fprintf(stdout, "[%s] %.*s\n", engine::LogLevelName(level), static_cast<int>(text.size()), text.data());
    if (live_ && drawn_) Draw();
    std::fflush(stdout);
  }

  // Once per frame, on the main thread.
  void Frame() {
    AppView* view = nullptr;
    if (engine::GameObject* boot = engine::GameObject::Find("GameManager")) view = boot->GetComponent<AppView>();
    const bool shown = view && view->panel;
    std::lock_guard lock(mutex_);
    if (!shown) {
      if (shown_) {
        if (live_ && drawn_) std::fputs("\n", stdout);
        std::fputs("[loading] done\n", stdout);
        std::fflush(stdout);
      }
      shown_ = drawn_ = false;
      status_.clear();
      percent_ = -1;
      return;
    }
    const bool first = !shown_;
    shown_ = true;
    const std::string status = view->text ? view->text->text() : std::string();
    const int percent = view->progress ? static_cast<int>(view->progress->normalizedValue() * 100.0f) : -1;
    const bool changed = first || status != status_ || percent != percent_;
    const bool redraw = live_ && (changed || view->speed() != speed_);
    status_ = status;
    percent_ = percent;
    speed_ = view->speed();
    if (redraw) {
      std::fputs("\r\033[K", stdout);
      Draw();
      drawn_ = true;
    } else if (!live_ && changed) {
      std::string line = "[loading]";
      if (!status_.empty()) line += " " + status_;
      if (percent_ >= 0) line += " " + std::to_string(percent_) + "%";
      std::fprintf(stdout, "%s\n", line.c_str());
    }
    std::fflush(stdout);
  }

 private:
  void Draw() {
    std::string bar;
    if (percent_ >= 0) {
      const int filled = percent_ / 5;
      bar = " [" + std::string(static_cast<size_t>(filled), '#') + std::string(static_cast<size_t>(20 - filled), '.') + "] " +
            std::to_string(percent_) + "%";
    }
    std::fprintf(stdout, "[loading]%s%s%s%s%s", status_.empty() ? "" : " ", status_.c_str(), bar.c_str(),
                 speed_.empty() ? "" : "  ", speed_.c_str());
  }

  std::mutex mutex_;
  const bool live_;
  bool shown_ = false, drawn_ = false;
  std::string status_, speed_;
  int percent_ = -1;
};

LoadingDisplay& display() {
  static LoadingDisplay d;
  return d;
}

void PrintLine(engine::LogLevel level, std::string_view text) {
  if (level == engine::LogLevel::Error) ++errorsLogged;
  display().LogLine(level, text);
}

// Sets up the engine's platform and paths; false (after logging why) when they are unusable.
bool PreparePlatform(const Options& o) {
  using engine::Application;
  Application::set_platform(o.platform);

  std::error_code ec;
  fs::path data = o.data ? fs::path(*o.data) : fs::temp_directory_path(ec) / "hostwerk-player";
  data = fs::absolute(data, ec).lexically_normal();
  fs::create_directories(data, ec);
  if (ec || !fs::is_directory(data)) {
    engine::Log::Error("hostwerk-player: cannot use the data folder " + data.string() +
                       (ec ? ": " + ec.message() : std::string(": not a folder")));
    return false;
  }
  Application::set_persistentDataPath(data.string());

  if (o.package) {
    fs::path package = fs::absolute(*o.package, ec).lexically_normal();
    if (!fs::exists(package, ec)) {
      engine::Log::Error("hostwerk-player: no package at " + package.string());
      return false;
    }
    std::string p = package.string();
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    Application::set_dataPath(p);
  }

  // Build-time values, before anything reads the configuration.
  if (o.update) AppConst::SetBuildUpdateMode(true);
  if (o.updateUrl) AppConst::SetBuildWebUrl(*o.updateUrl);
  if (o.updateKey) {
    try {
      UpdateSecurity::SetPublicKeyFile(*o.updateKey);
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("hostwerk-player: ") + e.what());
      return false;
    }
  }
  return true;
}

int RunFrames(const Options& o) {
  using engine::Application;
  using engine::Player;

  // The start-up runs in the first frame; an error logged there means the boot failed.
  int framesEnded = 0;
  int loading = Player::AddHook(engine::FramePhase::End, [] { display().Frame(); });
  int bootCheck = Player::AddHook(engine::FramePhase::End, [&] {
    if (++framesEnded == 1 && errorsLogged > 0 && !Application::quitRequested()) {
      engine::Log::Error("hostwerk-player: the start-up failed");
      Application::Quit(1);
    }
  });

  int frames = 0;
  if (o.fast) {
    std::optional<long> budget = o.frames;
    if (o.seconds) {
      long bySeconds = static_cast<long>(std::ceil(*o.seconds / kFastFrame - 1e-9));
      budget = budget ? std::min(*budget, bySeconds) : bySeconds;
    }
    if (budget) {
      while (frames < *budget && !Application::quitRequested()) frames += Player::StepFrames(1, kFastFrame);
    } else {
      while (!Application::quitRequested()) frames += Player::StepFrames(1, kFastFrame);
    }
  } else if ((o.frames && *o.frames == 0) || (o.seconds && *o.seconds == 0)) {
    frames = 0;
  } else {
    frames = Player::Run(o.frames ? static_cast<int>(*o.frames) : 0, o.seconds ? *o.seconds : 0);
  }
  Player::RemoveHook(bootCheck);
  Player::RemoveHook(loading);
  return frames;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  try {
    options = ParseArgs(argc, argv);
  } catch (const UsageError& e) {
    if (!e.text.empty()) std::fprintf(stderr, "hostwerk-player: %s\n", e.text.c_str());
    std::fputs(kUsage, stderr);
    return e.text.empty() ? 0 : 2;
  }

  int sink = engine::Log::AddSink(PrintLine);
  if (!PreparePlatform(options)) return 1;
  engine::Log::Info("hostwerk-player: platform " + engine::Application::platformName() + ", package " +
                    (options.package ? engine::Application::dataPath() : std::string("(none)")) + ", data " +
                    engine::Application::persistentDataPath() +
                    ", update mode " + (AppConst::UpdateMode() ? "on" : "off") + ", update server " + AppConst::WebUrl() +
                    (UpdateSecurity::IsSet() ? ", update lists must be signed" : ""));

  std::optional<DeviceHarness> device;
  try {
    device.emplace(options.deviceHarness);
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("hostwerk-player: ") + e.what());
    return 1;
  }

  int status = 0;
  try {
    engine::GameObject::Create("GameManager")->AddComponent<Main>();
    int frames = RunFrames(options);
    engine::Log::Info("hostwerk-player: stopped after " + std::to_string(frames) + " frames");
    status = engine::Application::quitRequested() ? engine::Application::exitCode() : 0;
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("hostwerk-player: the game failed: ") + e.what());
    status = 1;
  }

  // Tear the scene down while the log still goes somewhere: components say goodbye.
  try {
    engine::World::Instance().Reset();
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("hostwerk-player: shutting down failed: ") + e.what());
    if (status == 0) status = 1;
  }
  engine::Log::RemoveSink(sink);
  return status;
}
