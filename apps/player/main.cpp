// hostwerk-player: boots a game package. It builds the first scene (the boot object
// "GameManager" carrying Main), steps frames until a budget runs out or the scripts quit, and
// writes every log line to standard output as "[level] TEXT". While the loading panel is up it
// shows the panel's status text and progress: one live line on a terminal, otherwise a
// "[loading] TEXT N%" line whenever they change, and "[loading] done" when it goes. During an
// update the line also tells the whole update's bytes ("120.0 of 480.0 KiB", and what patches
// saved), and the live line its speed.
//
// A run that cannot go on (the boot failed, a script error got out to the host) logs why and
// ends with the exit status of its cause (kUsage lists them), so a CI job can gate on it.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <optional>
#include <string>
#include <string_view>
#include <mutex>
#include <system_error>
#include <thread>

#include <unistd.h>

#include "DeviceHarness.h"
#include "TestRunner.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/io/AtomicFile.h"
#include "engine/io/TransferActivity.h"
#include "engine/io/UrlFetcher.h"
#include "engine/render/Texture2D.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/gl/GLRenderer.h"
#include "engine/render/gl/SDLWindow.h"
#include "apps/common/CommandLine.h"
#include "framework/config/AppConst.h"
#include "framework/provisioning/AppView.h"
#include "framework/provisioning/BootStatus.h"
#include "framework/provisioning/ResourceWriter.h"
#include "framework/provisioning/ThreadManager.h"
#include "framework/provisioning/UpdateSecurity.h"
#include "framework/startup/Main.h"
#include "script/Binding.h"
#include "script/CallWatchdog.h"
#include "script/UncaughtErrors.h"

namespace fs = std::filesystem;

namespace {

// The frame length that --fast hands to Player::StepFrames; RunFrames also uses it to turn seconds
// into a number of frames.
constexpr float kFastFrame = 1.0f / 30.0f;
// With --fast, how long a transfer may go without a byte before frames are stepped anyway.
constexpr double kTransferStallSeconds = 30;
// The usage text spells out this default and the one below as plain digits, so a change here has
// to be made there too.
constexpr double kDefaultScriptTimeout = 10;
constexpr long kDefaultTestFrames = 600;

// Exit statuses; the scripts' own quit code is passed through as it is.
enum Exit : int {
  // These numbers are what callers of the program test for, and kUsage repeats them by hand. A
  // script may quit with the same number for reasons of its own, since its code is not translated.
  kExitOk = 0,
  kExitInternal = 1,
  kExitUsage = 2,
  kExitPackage = 3,
  kExitExtraction = 4,
  kExitManifest = 5,
  kExitUpdate = 6,
  kExitScriptError = 7,
  kExitNoMain = 8,
  kExitTestFailed = 9,
};

// Maps the cause of a failed boot to its exit status. The switch has no default, which lets a
// compiler that checks enum switches point out a new cause; a value not named here ends as an
// internal failure.
int ExitFor(BootStatus::Failure f) {
  switch (f) {
    case BootStatus::Failure::None: return kExitOk;
    case BootStatus::Failure::Package: return kExitPackage;
    case BootStatus::Failure::Extraction: return kExitExtraction;
    case BootStatus::Failure::Manifest: return kExitManifest;
    case BootStatus::Failure::Update: return kExitUpdate;
    case BootStatus::Failure::NoMain: return kExitNoMain;
  }
  return kExitInternal;
}

// Printed on standard output for --help and on standard error after a bad command line. It is
// fixed text, so options, defaults and exit statuses have to be kept in step with the code by
// hand.
constexpr const char* kUsage =
    "usage: hostwerk-player --package PATH [options]\n"
    "  --package PATH       the application package: a zip laid out like an Android package (its\n"
    "                       content is PATH!/assets/) for android, or a folder: PATH/Raw/ for\n"
    "                       iphone, PATH/StreamingAssets/ for linux, windows and osx-editor\n"
    "                       (hostwerk-pack app writes the zip for an OUT ending in .apk, the\n"
    "                       StreamingAssets folder otherwise)\n"
    "  --data DIR           the device's writable storage (default: <temp>/hostwerk-player),\n"
    "                       created when missing. Every platform writes there and nowhere else\n"
    "  --platform KIND      android (default), iphone, linux, windows or osx-editor\n"
    "  --frames N           stop after N frames\n"
    "  --seconds S          stop after S seconds (with --fast: S seconds of 1/30 s frames)\n"
    "  --fast               deterministic frames of 1/30 s, without pacing; while the boot waits\n"
    "                       on the network no frame is stepped (up to 30 s without a byte)\n"
    "  --update             turn the update download step on\n"
    "  --update-url URL     base URL of the update server: the folder that holds files.txt\n"
    "  --update-key FILE    the publisher's Ed25519 public key (PEM): update lists must carry\n"
    "                       its signature (files.txt.sig) or are refused\n"
    "  --update-parallel N  download up to N files of an update at once, 1 to 64 (default 1)\n"
    "  --device-harness FILE a Lua file, in a machine of its own, that answers for the device\n"
    "                       side of the native bridge (Device.answer(text), OnCall(class, method, ...))\n"
    "  --script-timeout S   stop a call into the scripts that runs longer than S seconds\n"
    "                       (default 10; 0 turns it off). While it is on, scripts run without\n"
    "                       the JIT compiler\n"
    "  --test-kit           give the game's scripts the test kit: the global TestKit (input through\n"
    "                       the event system, waits for frames) and the classes only tests see\n"
    "  --test FILE          run the tests FILE returns (a Lua table of test functions) after\n"
    "                       Main.main, each as a routine, in name order; implies --test-kit and\n"
    "                       --fast. Prints \"ok N name\" or \"not ok N name: message\" per test,\n"
    "                       then \"N passed, N failed\"\n"
    "  --test-frames N      frames a test may take before it fails (default 600)\n"
    "  --renderer KIND      null (default: draws nothing) or gl (OpenGL ES 2, offscreen through\n"
    "                       EGL; without an EGL device the player says so and draws nothing)\n"
    "  --screenshot FILE    write frame N's screen (--at-frame N) to FILE as a PNG, then go on;\n"
    "                       draws with gl, and exits 1 when that cannot start, when FILE cannot\n"
    "                       be written or when the run stops before frame N\n"
    "  --at-frame N         the frame --screenshot takes, counted from 1\n"
    "  --window             show the game in a window of the screen's size and feed its mouse\n"
    "                       into the event system; closing it quits. Draws with gl; exits 1\n"
    "                       when there is no display\n"
    "  --version            print the version\n"
    "  -h, --help           print this help\n"
    "Options take their value as the next argument or after \"=\" (--frames=30).\n"
    "Without --frames or --seconds the player runs until the scripts quit or the run fails.\n"
    "exit status:\n"
    "  0  the budget ran out, or the scripts quit with code 0 (their own code is passed on)\n"
    "  1  an internal failure (an exception left a frame)\n"
    "  2  a bad command line\n"
    "  3  the package or the data folder cannot be used (missing, no zip, no packed file)\n"
    "  4  the extraction of the packed resource file stopped\n"
    "  5  the manifest bundle PublishAssets did not load\n"
    "  6  the update failed or was refused\n"
    "  7  a script error got out to the host (a script timeout is one)\n"
    "  8  there is no script Main, or no function Main.main\n"
    "  9  with --test: a test failed (or did not get to run)\n";

// The command line after parsing. An empty optional means that the option was not given, which
// matters for numbers: --frames 0 asks for no frames at all, while no --frames asks for no limit.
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
  std::optional<long> updateParallel;
  double scriptTimeout = kDefaultScriptTimeout;
  std::optional<std::string> deviceHarness;
  bool testKit = false;
  std::optional<std::string> testFile;
  long testFrames = kDefaultTestFrames;
  bool glRenderer = false;
  bool window = false;
  std::optional<std::string> screenshot;
  std::optional<long> atFrame;
};

// Thrown while the command line is read and caught by type in main. It does not derive from
// std::exception, so a handler for that type would let it pass.
struct UsageError {
  std::string text;
};

// Leaves ParseArgs by a throw, so --help and --version work without --package and without the
// checks that follow the loop.
struct Shown {  // --help or --version: printed, exit 0
  std::string text;
};

// The spelling has to match exactly, in lower case. An unknown word gives nullopt, and ParseArgs
// turns that into the message.
std::optional<engine::RuntimePlatform> ParsePlatform(std::string_view s) {
  using engine::RuntimePlatform;
  if (s == "android") return RuntimePlatform::Android;
  if (s == "iphone") return RuntimePlatform::IPhonePlayer;
  if (s == "linux") return RuntimePlatform::LinuxPlayer;
  if (s == "windows") return RuntimePlatform::WindowsPlayer;
  if (s == "osx-editor") return RuntimePlatform::OSXEditor;
  return std::nullopt;
}

// Accepts a number only when it fills the whole text. "12x" stops after 2 of 3 characters and is
// refused, and so is "-5" by its sign. A number too large for long makes std::stol throw and is
// refused as well.
long ParseCount(const std::string& flag, const std::string& s) {
  size_t used = 0;
  long v = -1;
  try {
    v = std::stol(s, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // The starting value of -1 matters for an empty text: used and the size are then both 0, and
  // only v < 0 refuses it.
  if (used != s.size() || v < 0) throw UsageError{flag + " needs a whole number of 0 or more, not \"" + ResourceWriter::Printable(s) + "\""};
  return v;
}

// Works like ParseCount for a number with a fraction, such as "2.5".
double ParseSeconds(const std::string& flag, const std::string& s) {
  size_t used = 0;
  double v = -1;
  try {
    v = std::stod(s, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // Written as !(v >= 0) and not as v < 0, because a comparison with NaN is false: "nan" is
  // refused this way. "inf" passes that test and is caught by isfinite.
  if (used != s.size() || !(v >= 0) || !std::isfinite(v))
    throw UsageError{flag + " needs a number of seconds of 0 or more, not \"" + ResourceWriter::Printable(s) + "\""};
  return v;
}

// Reads the options from left to right. When one is given twice, the later value wins. Rules about
// a single value are checked on the spot, rules about two options after the loop, so the order on
// the command line does not matter for those.
Options ParseArgs(const std::vector<std::string>& args) {
  Options o;
  const size_t argc = args.size();
  for (size_t i = 0; i < argc; ++i) {
    const std::string& arg = args[i];
    // Takes the next argument and moves i past it, so the loop does not read it as an option. It
    // takes whatever comes next: "--data --fast" makes --fast the folder's name. arg still refers
    // to the option itself, so the messages name the right one.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw UsageError{arg + " needs a value"};
      return args[++i];
    };
    if (arg == "--package") {
      o.package = value();
    } else if (arg == "--data") {
      o.data = value();
    } else if (arg == "--platform") {
      std::string p = value();
      auto kind = ParsePlatform(p);
      if (!kind) throw UsageError{"unknown platform \"" + ResourceWriter::Printable(p) + "\""};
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
    } else if (arg == "--update-parallel") {
      o.updateParallel = ParseCount(arg, value());
      // Checked here as a long, which makes the later cast to int in PreparePlatform lossless.
      if (*o.updateParallel < 1 || *o.updateParallel > 64)
        throw UsageError{"--update-parallel needs a number from 1 to 64"};
    } else if (arg == "--script-timeout") {
      o.scriptTimeout = ParseSeconds(arg, value());
    } else if (arg == "--device-harness") {
      o.deviceHarness = value();
    } else if (arg == "--test-kit") {
      o.testKit = true;
    } else if (arg == "--test") {
      o.testFile = value();
      if (o.testFile->empty()) throw UsageError{"--test needs a test file"};
      // Tests need the kit and run in fixed frames. No option switches either of them off again,
      // so it does not matter where --test stands.
      o.testKit = o.fast = true;
    } else if (arg == "--test-frames") {
      o.testFrames = ParseCount(arg, value());
      if (o.testFrames < 1) throw UsageError{"--test-frames needs a number of 1 or more"};
    } else if (arg == "--renderer") {
      const std::string kind = value();
      if (kind != "null" && kind != "gl") throw UsageError{"unknown renderer \"" + ResourceWriter::Printable(kind) + "\" (null or gl)"};
      o.glRenderer = kind == "gl";
    } else if (arg == "--window") {
      o.window = true;
    } else if (arg == "--screenshot") {
      o.screenshot = value();
      if (o.screenshot->empty()) throw UsageError{"--screenshot needs a file name"};
    } else if (arg == "--at-frame") {
      o.atFrame = ParseCount(arg, value());
      if (*o.atFrame < 1) throw UsageError{"--at-frame needs a frame number of 1 or more"};
    } else if (arg == "--help" || arg == "-h") {
      // Ends the parsing at once: options after --help are not looked at, but a mistake before it
      // is reported first.
      throw Shown{kUsage};
    } else if (arg == "--version") {
      throw Shown{std::string("hostwerk-player ") + apps::kVersion + "\n"};
    } else {
      throw UsageError{"unknown option \"" + ResourceWriter::Printable(arg) + "\""};
    }
  }
  // A screenshot needs both the file and the frame, so each without the other is refused. main
  // relies on this when it reads atFrame without a check.
  if (o.atFrame && !o.screenshot) throw UsageError{"--at-frame needs --screenshot FILE"};
  if (o.screenshot && !o.atFrame) throw UsageError{"--screenshot needs --at-frame N"};
  return o;
}

// The loading panel's status and progress on standard output. Log lines may come from any
// thread, so everything written goes through one lock.
class LoadingDisplay {
 public:
  // Decided once, at the first use of the display: a terminal gets one line that is rewritten in
  // place, while a pipe or file gets whole lines without control sequences.
  LoadingDisplay() : live_(::isatty(STDOUT_FILENO) == 1) {}

  // Does not take the lock itself. Line takes it, and mutex_ is not recursive, so locking here as
  // well would block the thread for good.
  void LogLine(engine::LogLevel level, std::string_view text) {
    Line(std::string("[") + engine::LogLevelName(level) + "] " + std::string(text));
  }

  // A line of its own (a test's result), between the log lines.
  void Line(std::string_view text) {
    std::lock_guard lock(mutex_);
    // A live line ends without a line break, so the cursor still stands on it. The carriage return
    // and the erase sequence clear it, the new line takes its place, and Draw then puts the live
    // line back below.
    if (live_ && drawn_) std::fputs("\r\033[K", stdout);
    std::fprintf(stdout, "%.*s\n", static_cast<int>(text.size()), text.data());
    if (live_ && drawn_) Draw();
    std::fflush(stdout);
  }

  // Once per frame, on the main thread.
  void Frame() {
    // The panel is looked up again at each frame, so no pointer into the scene is kept from one
    // frame to the next. A missing boot object, view or panel all count as a panel that is not up.
    AppView* view = nullptr;
    if (engine::GameObject* boot = engine::GameObject::Find("GameManager")) view = boot->GetComponent<AppView>();
    const bool shown = view && view->panel;
    // From here to the end nothing may write a log line on this thread: the log sink comes back to
    // this display and would wait for the lock held here.
    std::lock_guard lock(mutex_);
    if (!shown) {
      // Printed once, at the change from shown to gone; frames without a panel afterwards print
      // nothing.
      if (shown_) {
        if (live_ && drawn_) std::fputs("\n", stdout);
        std::fputs("[loading] done\n", stdout);
        std::fflush(stdout);
      }
      // With the state cleared, a panel that comes up later counts as new and is shown even if its
      // text is the same as before.
      shown_ = drawn_ = false;
      status_.clear();
      percent_ = -1;
      return;
    }
    const bool first = !shown_;
    shown_ = true;
    const std::string status = view->text ? view->text->text() : std::string();
    // The fraction is cut, not rounded: 0.427 gives 42, and 100 appears only at the full value. A
    // panel without a progress bar gives -1, which leaves the percentage out.
    const int percent = view->progress ? static_cast<int>(view->progress->normalizedValue() * 100.0f) : -1;
    const std::string bytes = view->update() ? UpdateBytes(*view->update()) : std::string();
    // Two measures of change. A new status or percentage counts everywhere, but a new speed or
    // byte count only redraws the live line; in a log file these two would otherwise add a line
    // for nearly every frame of a download.
    const bool changed = first || status != status_ || percent != percent_;
    const bool redraw = live_ && (changed || view->speed() != speed_ || bytes != bytes_);
    status_ = status;
    percent_ = percent;
    speed_ = view->speed();
    bytes_ = bytes;
    if (redraw) {
      std::fputs("\r\033[K", stdout);
      Draw();
      drawn_ = true;
    } else if (!live_ && changed) {
      std::string line = "[loading]";
      if (!status_.empty()) line += " " + status_;
      if (percent_ >= 0) line.append(" ").append(std::to_string(percent_)).append("%");
      if (!bytes_.empty()) line.append(" ").append(bytes_);
      std::fprintf(stdout, "%s\n", line.c_str());
    }
    std::fflush(stdout);
  }

 private:
  // Formats the byte counts of an update in units of 1024 bytes: done 122880 and total 491520 give
  // "120.0 of 480.0 KiB".
  static std::string UpdateBytes(const NotiConst::MsgUpdateProgress& u) {
    char text[128];
    int n = std::snprintf(text, sizeof text, "%.1f of %.1f KiB", static_cast<double>(u.done) / 1024.0,
                          static_cast<double>(u.total) / 1024.0);
    // The second part is written over the terminating zero of the first, with the room that is
    // left. The checks on n make sure that the first part was neither cut short nor failed.
    if (u.saved > 0 && n > 0 && static_cast<size_t>(n) < sizeof text)
      std::snprintf(text + n, sizeof text - static_cast<size_t>(n), ", %.1f KiB saved", static_cast<double>(u.saved) / 1024.0);
    return text;
  }

  // Writes the live line from the saved state, without a line break and without a flush. The
  // caller holds the lock, has cleared the old line and flushes afterwards.
  void Draw() {
    std::string bar;
    if (percent_ >= 0) {
      // Each of the 20 cells stands for 5 percent: at 42 percent, 42 / 5 gives 8 filled cells and
      // 12 dots.
      const int filled = percent_ / 5;
      bar = " [" + std::string(static_cast<size_t>(filled), '#') + std::string(static_cast<size_t>(20 - filled), '.') + "] " +
            std::to_string(percent_) + "%";
    }
    std::fprintf(stdout, "[loading]%s%s%s%s%s%s%s", status_.empty() ? "" : " ", status_.c_str(), bar.c_str(),
                 bytes_.empty() ? "" : "  ", bytes_.c_str(), speed_.empty() ? "" : "  ", speed_.c_str());
  }

  std::mutex mutex_;
  const bool live_;
  bool shown_ = false, drawn_ = false;
  std::string status_, speed_, bytes_;
  int percent_ = -1;
};

// One display for the log sink, the frame hook and the test lines. They have to share it, since
// its lock and its memory of the live line keep their output apart. It is created at the first
// call.
LoadingDisplay& display() {
  static LoadingDisplay d;
  return d;
}

// The plain function that is handed to the log as its sink; it passes each line on to the shared
// display.
void PrintLine(engine::LogLevel level, std::string_view text) {
  display().LogLine(level, text);
}

// Desktop platforms keep their data where the configuration says: "c:/" + the game's name on
// linux and windows, a folder beside the package in the editor. Both are made to fall inside
// --data: the former by running in --data (the drive path is relative here), the latter by
// reading the package through a link in --data.
int ConfineDesktopData(const Options& o, const fs::path& data, std::string& packagePath) {
  using engine::RuntimePlatform;
  std::error_code ec;
  if (o.platform == RuntimePlatform::LinuxPlayer || o.platform == RuntimePlatform::WindowsPlayer) {
    // This changes the working folder of the whole process, so relative paths used from now on
    // start in the data folder. PreparePlatform has made the package path absolute before it calls
    // this.
    fs::current_path(data, ec);
    if (ec) {
      engine::Log::Error("hostwerk-player: cannot run in the data folder " + data.string() + ": " + ec.message());
      return kExitPackage;
    }
  } else if (o.platform == RuntimePlatform::OSXEditor && !packagePath.empty()) {
    const fs::path link = data / "package";
    // symlink_status looks at the link itself and not at its target, so a link left by an earlier
    // run is replaced even when its package is gone. A real file or folder of that name is not
    // removed.
    if (fs::is_symlink(fs::symlink_status(link, ec))) fs::remove(link, ec);
    // Also catches a link that could not be removed just above.
    if (fs::exists(fs::symlink_status(link, ec))) {
      engine::Log::Error("hostwerk-player: " + link.string() + " is in the way: the editor reads the package through a link of that name");
      return kExitPackage;
    }
    fs::create_directory_symlink(packagePath, link, ec);
    if (ec) {
      engine::Log::Error("hostwerk-player: cannot link the package into the data folder: " + ec.message());
      return kExitPackage;
    }
    // The caller's path now leads through the link, so a folder the configuration places beside
    // the package falls inside the data folder.
    packagePath = link.string();
  }
  return kExitOk;
}

// Sets up the engine's platform and paths; an exit status (after logging why) when they are
// unusable.
int PreparePlatform(const Options& o) {
  using engine::Application;
  // Works in a fixed order: the platform, the data folder, the package, then the build-time
  // values. ConfineDesktopData needs the first two and may rewrite the package path, so the data
  // path of the application is set after it.
  Application::set_platform(o.platform);

  std::error_code ec;
  fs::path data = o.data ? fs::path(*o.data) : fs::temp_directory_path(ec) / "hostwerk-player";
  // Made absolute before the working folder can change, and normalized so that parts such as ".."
  // do not end up in the paths the game sees.
  data = fs::absolute(data, ec).lexically_normal();
  fs::create_directories(data, ec);
  if (ec || !fs::is_directory(data)) {
    engine::Log::Error("hostwerk-player: cannot use the data folder " + data.string() +
                       (ec ? ": " + ec.message() : std::string(": not a folder")));
    return kExitPackage;
  }
  // Normalizing keeps a slash at the end, so it is cut off here: "/tmp/x/" becomes "/tmp/x". The
  // size check leaves the root folder "/" as it is.
  std::string d = data.string();
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  Application::set_persistentDataPath(d);

  fs::path package = fs::absolute(*o.package, ec).lexically_normal();
  if (!fs::exists(package, ec)) {
    engine::Log::Error("hostwerk-player: no package at " + package.string());
    return kExitPackage;
  }
  // The same trimming as for the data folder, so that a part appended with a slash does not give
  // two in a row.
  std::string p = package.string();
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  if (int status = ConfineDesktopData(o, d, p); status != kExitOk) return status;
  Application::set_dataPath(p);

  // Build-time values, before anything reads the configuration.
  if (o.update) AppConst::SetBuildUpdateMode(true);
  if (o.updateUrl) AppConst::SetBuildWebUrl(*o.updateUrl);
  if (o.updateParallel) ThreadManager::SetParallel(static_cast<int>(*o.updateParallel));
  // A key file that cannot be used counts as a bad command line, status 2, and not as a bad
  // package. The run ends here rather than going on without the signature check that was asked
  // for.
  if (o.updateKey) {
    try {
      UpdateSecurity::SetPublicKeyFile(*o.updateKey);
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("hostwerk-player: ") + e.what());
      return kExitUsage;
    }
  }
  script::CallWatchdog::SetDefaultLimit(o.scriptTimeout);
  return kExitOk;
}

// The test file's text; throws std::runtime_error, saying why, when it cannot be read.
std::string ReadTestFile(const std::string& file) {
  std::error_code ec;
  // Checked before opening, because on Linux a folder can be opened as a stream and would fail
  // only when it is read. The message tells a missing file from one of the wrong kind.
  if (!fs::is_regular_file(file, ec)) throw std::runtime_error("cannot read the test file " + file + ": " + (fs::exists(file, ec) ? "not a file" : "no such file"));
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the test file " + file);
  std::stringstream text;
  text << in.rdbuf();
  if (in.bad()) throw std::runtime_error("cannot read the test file " + file);
  return text.str();
}

// Ends the run when it cannot go on: the boot failed, or a script error got out to the host.
// A quit the scripts asked for stands.
void CheckRun() {
  using engine::Application;
  // Besides keeping the scripts' own quit, this makes the check report once: after its own Quit
  // below, a further call returns here.
  if (Application::quitRequested()) return;
  // A failed boot is looked at before script errors, so when both are present the exit status
  // names the boot's cause.
  if (BootStatus::failure() != BootStatus::Failure::None) {
    engine::Log::Error(std::string("hostwerk-player: the boot cannot go on (") + BootStatus::Name(BootStatus::failure()) +
                       "): " + BootStatus::reason());
    Application::Quit(ExitFor(BootStatus::failure()));
  } else if (script::UncaughtErrors::Count() > 0) {
    const std::string& first = script::UncaughtErrors::First();
    // The error may carry a traceback over several lines; the closing message keeps the first.
    // Without a line break, find gives npos and substr keeps the whole text.
    engine::Log::Error("hostwerk-player: a script error got out to the host: " + first.substr(0, first.find('\n')));
    Application::Quit(kExitScriptError);
  }
}

// --fast: while the boot waits on the network, wait for the network instead of stepping frames
// that only poll it, so a slow server gives the same run as a fast one. A transfer that goes
// kTransferStallSeconds without a byte no longer holds the frames back.
void AwaitTransfers() {
  using engine::TransferActivity;
  // Holds frames back only during the boot. Once Main.main has returned, a game's own transfers
  // run beside its frames, and after a failure there is nothing left to wait for.
  if (BootStatus::mainReturned() || BootStatus::failure() != BootStatus::Failure::None) return;
  uint64_t bytes = TransferActivity::BytesReceived();
  // The clock measures silence and not the whole transfer: each new byte starts it again. A
  // download that sends something every 20 seconds is waited for to its end, while one silent for
  // more than 30 seconds is not.
  auto progressed = std::chrono::steady_clock::now();
  while (TransferActivity::InFlight() > 0) {
    engine::UrlFetcher::PollAll();  // transfers on the main thread move only when polled
    // Polling may have finished the last transfer, and then the sleep below would be wasted.
    if (TransferActivity::InFlight() == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const auto now = std::chrono::steady_clock::now();
    if (TransferActivity::BytesReceived() != bytes) {
      bytes = TransferActivity::BytesReceived();
      progressed = now;
    } else if (now - progressed > std::chrono::duration<double>(kTransferStallSeconds)) {
      break;
    }
  }
}

// --test: the tests run at the end of each frame once Main.main has returned; the run ends
// when the last has given its line.
void RunTests(const Options& o, TestRunner& tests) {
  using engine::Application;
  // A quit may come from the scripts or from CheckRun. Either way no further test is stepped, and
  // main gives the remaining tests their lines through Abandon.
  if (Application::quitRequested()) return;
  tests.Frame();
  if (tests.broken()) {
    engine::Log::Error("hostwerk-player: the test file " + *o.testFile + " has no tests to run: " + tests.why());
    // A file without usable tests ends with the status of a script error, not with that of a
    // failed test, so the two can be told apart.
    Application::Quit(kExitScriptError);
  } else if (tests.finished()) {
    Application::Quit(tests.failed() > 0 ? kExitTestFailed : kExitOk);
  }
}

// --screenshot: frame N's screen, written once, after the frame was drawn.
struct Screenshot {
  // Borrowed from the installed backend and not null, since main ends the run when a screenshot is
  // wanted and gl cannot start. main fills this struct by position, so the order of the first
  // three fields matters.
  engine::GLRenderer* renderer = nullptr;
  std::string path;
  long atFrame = 0;
  long frame = 0;
  bool taken = false, failed = false;

  void Frame() {
    // Counts from 1: with atFrame at 3, the first two calls only raise frame and the third takes
    // the picture. Once taken is set, the count stands still.
    if (taken || ++frame != atFrame) return;
    // Set before the writing, so a file that cannot be written is tried once. taken tells main
    // that the frame was reached, and failed that its file is missing.
    taken = true;
    engine::Texture2D image(0, 0);
    renderer->ReadScreen(image);
    try {
      engine::AtomicFile::Write(path, image.EncodeToPNG(), true);
      engine::Log::Info("hostwerk-player: frame " + std::to_string(frame) + " written to " + path);
    } catch (const std::exception& e) {
      engine::Log::Error("hostwerk-player: cannot write the screenshot " + path + ": " + e.what());
      failed = true;
    }
  }
};

// --window: the mouse goes in at the start of each frame, the drawn screen comes out at its end.
struct Window {
  // Points into the installed backend and does not own it, while the window below is owned. The
  // image is kept from frame to frame, so it does not have to be created anew for each one.
  engine::GLRenderer* renderer = nullptr;
  std::unique_ptr<engine::SDLWindow> window;
  engine::Texture2D image{0, 0};
};

// Hooks the player's helpers into the frame, steps frames until the budget is used up or a quit is
// asked for, and takes the hooks off again. The hooks hold plain pointers to the caller's objects,
// so these have to live until this returns. The result is the number of frames stepped.
int RunFrames(const Options& o, TestRunner* tests, Screenshot* shot, Window* window) {
  using engine::Application;
  using engine::Player;

  // An id is kept for each hook that was added. Where a helper is absent the number is a filler,
  // so the removal below asks for the helper and not for the id.
  int screenshot = shot ? Player::AddHook(engine::FramePhase::End, [shot] { shot->Frame(); }) : -1;
  int input = window ? Player::AddHook(engine::FramePhase::Begin, [window] { window->window->PumpEvents(); }) : -1;
  int present = window ? Player::AddHook(engine::FramePhase::End, [window] {
    window->renderer->ReadScreen(window->image);
    window->window->Present(window->image);
  }) : -1;
  int loading = Player::AddHook(engine::FramePhase::End, [] { display().Frame(); });
  int runCheck = Player::AddHook(engine::FramePhase::End, [] { CheckRun(); });
  int testHook = tests ? Player::AddHook(engine::FramePhase::End, [&o, tests] { RunTests(o, *tests); }) : 0;

  int frames = 0;
  if (o.fast) {
    std::optional<long> budget = o.frames;
    if (o.seconds) {
      // Rounds up to whole frames: 1 second gives 30 and 0.05 seconds gives 2. The small amount
      // taken off keeps a quotient that lands a hair above a whole number from adding a frame.
      long bySeconds = static_cast<long>(std::ceil(*o.seconds / kFastFrame - 1e-9));
      // With both budgets given, the one that ends first counts: --frames 100 with --seconds 2
      // stops after 60 frames.
      budget = budget ? std::min(*budget, bySeconds) : bySeconds;
    }
    while ((!budget || frames < *budget) && !Application::quitRequested()) {
      // The wait stands between two frames, so transfers begun by one frame are over, or have
      // stalled, before the next is stepped.
      if (frames > 0) AwaitTransfers();
      // One frame at a time, so a quit asked for in a frame's end hooks is seen before another
      // frame begins.
      frames += Player::StepFrames(1, kFastFrame);
    }
  } else if ((o.frames && *o.frames == 0) || (o.seconds && *o.seconds == 0)) {
    // An explicit budget of 0 is handled here, because the call below passes 0 for an option that
    // was not given and the two could not be told apart.
    frames = 0;
  } else {
    frames = Player::Run(o.frames ? static_cast<int>(*o.frames) : 0, o.seconds ? *o.seconds : 0);
  }
  if (tests) Player::RemoveHook(testHook);
  Player::RemoveHook(runCheck);
  Player::RemoveHook(loading);
  if (shot) Player::RemoveHook(screenshot);
  if (window) {
    Player::RemoveHook(input);
    Player::RemoveHook(present);
  }
  return frames;
}

}  // namespace

// Sets up in the order the parts depend on each other: options, log, platform, drawing, harness
// and tests, and the scene last. After the frames it works out the exit status, then takes the
// scene down before the log and the drawing backend.
int main(int argc, char** argv) {
  Options options;
  try {
    // The 1 skips just the program name, as this program has no subcommand.
    options = ParseArgs(apps::SplitOptions(argc, argv, 1));
    if (!options.package) throw UsageError{"--package is missing: name the game package to boot"};
  } catch (const Shown& shown) {
    std::fputs(shown.text.c_str(), stdout);
    return kExitOk;
  } catch (const UsageError& e) {
    std::fprintf(stderr, "hostwerk-player: %s\n", e.text.c_str());
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }

  // Added before the platform is prepared, so that the reasons PreparePlatform logs for giving up
  // are printed.
  int sink = engine::Log::AddSink(PrintLine);
  if (int status = PreparePlatform(options); status != kExitOk) return status;
  engine::Log::Info("hostwerk-player: platform " + engine::Application::platformName() + ", package " +
                    engine::Application::dataPath() + ", data " + engine::Application::persistentDataPath() +
                    ", update mode " + (AppConst::UpdateMode() ? "on" : "off") + ", update server " + AppConst::WebUrl() +
                    (UpdateSecurity::IsSet() ? ", update lists must be signed" : ""));

  // The drawing backend, chosen now: the null renderer unless gl is asked for (a screenshot
  // needs it).
  engine::GLRenderer* gl = nullptr;
  // --screenshot and --window bring gl in by themselves, even next to --renderer null, because
  // both read the drawn screen back.
  if (options.glRenderer || options.screenshot || options.window) {
    std::string why;
    auto backend = engine::GLRenderer::CreateOffscreen(why);
    if (!backend) {
      engine::Log::Error("hostwerk-player: cannot draw with gl: " + why);
      // For --renderer gl alone the run goes on without drawing. A screenshot or a window would
      // have nothing to show, so there the run ends.
      if (options.screenshot || options.window) return kExitInternal;
      engine::Log::Info("hostwerk-player: drawing nothing (the null renderer)");
    } else {
      // The plain pointer is taken before the ownership moves into the installed backend. It stays
      // usable until the backend is replaced at the end of main.
      gl = backend.get();
      // Under the test kit the frame record is kept as well, for TestKit.DrawList.
      if (options.testKit)
        engine::RenderBackend::Install(std::make_unique<engine::NullRenderer>(std::move(backend)));
      else
        engine::RenderBackend::Install(std::move(backend));
    }
  }
  std::optional<Screenshot> shot;
  if (options.screenshot) shot.emplace(Screenshot{gl, *options.screenshot, *options.atFrame});
  std::optional<Window> window;
  if (options.window) {
    std::string why;
    // Needs the size of the screen, and comes after gl has started, so a run that cannot draw does
    // not open a window first.
    auto opened = engine::SDLWindow::Open(engine::Screen::width(), engine::Screen::height(), "hostwerk-player", why);
    if (!opened) {
      engine::Log::Error("hostwerk-player: cannot open a window: " + why);
      return kExitInternal;
    }
    window.emplace();
    window->renderer = gl;
    window->window = std::move(opened);
  }

  std::optional<DeviceHarness> device;
  std::optional<TestRunner> tests;
  try {
    // Created even without a harness file, because its constructor also offers the bridge class to
    // the engine. It comes before the boot object, so the class is there when the scripts start.
    device.emplace(options.deviceHarness);
    if (options.testFile)
      tests.emplace(*options.testFile, ReadTestFile(*options.testFile), static_cast<int>(options.testFrames),
                    [](const std::string& line) { display().Line(line); });
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("hostwerk-player: ") + e.what());
    // A harness or test file that cannot be used was named on the command line, so it ends with
    // the status for that.
    return kExitUsage;
  }
  // After the harness's machine: the kit is the game's alone.
  if (options.testKit) script::Binding::SetTestKit(true);

  int status = kExitOk;
  try {
    // Adding Main starts the boot. It stands inside the try block so that an exception from it is
    // logged and the scene is still taken down below.
    engine::GameObject::Create("GameManager")->AddComponent<Main>();
    int frames = RunFrames(options, tests ? &*tests : nullptr, shot ? &*shot : nullptr, window ? &*window : nullptr);
    engine::Log::Info("hostwerk-player: stopped after " + std::to_string(frames) + " frames");
    // The code may come from the scripts, from CheckRun or from RunTests, as all of them end the
    // run through Application::Quit. A budget that ran out counts as success.
    status = engine::Application::quitRequested() ? engine::Application::exitCode() : kExitOk;
    if (shot && !shot->taken) {
      engine::Log::Error("hostwerk-player: no screenshot: the run stopped after " + std::to_string(frames) +
                         " frames, before frame " + std::to_string(shot->atFrame));
      // A missing screenshot changes the status only when the run was otherwise fine; the code of
      // a failed boot or of the scripts' own quit is kept.
      if (status == kExitOk) status = kExitInternal;
    } else if (shot && shot->failed && status == kExitOk) {
      status = kExitInternal;
    }
    // A broken test file is left out, since RunTests has already logged it and set the status.
    if (tests && !tests->broken() && !tests->finished()) {
      // The run ended before the tests did: a boot failure, a script error, a quit, the budget.
      const std::string why = "the run stopped first (exit status " + std::to_string(status) + ")";
      if (!tests->loaded())
        engine::Log::Error("hostwerk-player: the tests did not run: Main.main never returned");
      // Called before the world is reset, because Abandon may still have to stop a routine in the
      // game's machine.
      tests->Abandon(why);
      // If --frames 100 runs out during the third of five tests, the status is 0 up to here: tests
      // 3 to 5 fail with that number in their message, and the process then ends with 9.
      if (status == kExitOk) status = kExitTestFailed;
    }
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("hostwerk-player: the game failed: ") + e.what());
    status = kExitInternal;
  }

  // Tear the scene down while the log still goes somewhere: components say goodbye.
  try {
    // The device harness is still up here, as it is destroyed when main returns, so bridge calls
    // made while the scene goes can still reach its OnCall.
    engine::World::Instance().Reset();
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("hostwerk-player: shutting down failed: ") + e.what());
    // An error while shutting down does not cover the cause of an earlier failure.
    if (status == kExitOk) status = kExitInternal;
  }
  engine::Log::RemoveSink(sink);
  // The window goes before the backend, since it holds a pointer to the renderer that the next
  // line gives up.
  window.reset();
  engine::RenderBackend::Install(nullptr);
  return status;
}
