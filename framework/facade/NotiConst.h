#pragma once
// Names of the facade messages, and the progress record sent with "LoadingProgress".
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
};
