// The message names, as read-only constants for scripts.
#include "framework/facade/NotiConst.h"

#include "script/ClassBuilder.h"

// Values come straight from NotiConst, so scripts and C++ match on the same text: START_UP reads
// as "StartUp" in both. A name added to NotiConst needs its own entry here before scripts can see
// it.
HOSTWERK_BIND(NotiConst) {
  cls.constant("START_UP", NotiConst::START_UP)
      .constant("DISPATCH_MESSAGE", NotiConst::DISPATCH_MESSAGE)
      .constant("UPDATE_MESSAGE", NotiConst::UPDATE_MESSAGE)
      .constant("UPDATE_EXTRACT", NotiConst::UPDATE_EXTRACT)
      .constant("UPDATE_DOWNLOAD", NotiConst::UPDATE_DOWNLOAD)
      .constant("UPDATE_PROGRESS", NotiConst::UPDATE_PROGRESS)
      .constant("REBOOT_GAME", NotiConst::REBOOT_GAME)
      .constant("LOADING_START", NotiConst::LOADING_START)
      .constant("LOADING_PROGRESS", NotiConst::LOADING_PROGRESS)
      .constant("LOADING_END", NotiConst::LOADING_END);
}
