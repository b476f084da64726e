#pragma once
// A job for the download worker: its kind ("UpdateDownload" or "UpdateExtract") and arguments.
#include <any>
#include <string>
#include <vector>

class ThreadEvent {
 public:
  std::string Key;
  std::vector<std::any> evParams;
};
