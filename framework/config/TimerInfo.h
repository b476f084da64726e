#pragma once
// An entry of the timer service. `delete` is a C++ keyword, so that flag is `delete_` here.
#include <cstdint>
#include <string>
#include <utility>

#include "engine/core/Object.h"

class TimerInfo {
 public:
  TimerInfo(std::string className, engine::Object* target) : target(target), className(std::move(className)) {}

  int64_t tick = 0;
  bool stop = false;
  bool delete_ = false;
  engine::Ref<engine::Object> target;
  std::string className;
};
