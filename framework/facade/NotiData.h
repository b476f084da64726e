#pragma once
// A notification a worker thread hands to the main thread: a message name and its body.
#include <any>
#include <string>
#include <utility>

class NotiData {
 public:
  NotiData(std::string name, std::any param) : evName(std::move(name)), evParam(std::move(param)) {}

  std::string evName;
  std::any evParam;
};
