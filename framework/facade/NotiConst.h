#pragma once
// Names of the facade messages, and the progress records sent with "LoadingProgress" and
// "UpdateProgress".
#include <cstdint>
#include <string>

struct NotiConst {
  static constexpr const char* START_UP = "StartUp";
  static constexpr const char* DISPATCH_MESSAGE = "DispatchMessage";

  static constexpr const char* UPDATE_MESSAGE = "UpdateMessage";
  static constexpr const char* UPDATE_EXTRACT = "UpdateExtract";
  static constexpr const char* UPDATE_DOWNLOAD = "UpdateDownload";
  static constexpr const char* UPDATE_PROGRESS = "UpdateProgress";
  static constexpr const char* REBOOT_GAME = "RebootGame";

  static constexpr const char* LOADING_START = "LoadingStart";
  static constexpr const char* LOADING_PROGRESS = "LoadingProgress";
  static constexpr const char* LOADING_END = "LoadingEnd";

  struct MsgProgress {
    std::string notice;  // shown to the user
    float progress = 0;  // fraction 0..1
  };

  // The download worker's "UpdateProgress": its text form (what scripts and logs see) is the
  // transfer speed, "12.50 kb/s"; the rest tells how far the whole update has come.
  struct MsgUpdateProgress {
    std::string speed;
    uint64_t done = 0;    // bytes
    uint64_t total = 0;   // bytes, as far as known
    uint64_t saved = 0;   // bytes patches saved
    float progress = 0;   // fraction 0..1 of the whole update
  };
};
