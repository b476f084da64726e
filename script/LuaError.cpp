/*
 * Splits an error text at its first traceback marker into message and traceback, or joins the two,
 * so that what() carries the full text either way.
 */
#include "script/LuaError.h"

namespace script {
namespace {
constexpr const char kMarker[] = "\nstack traceback:";

std::string MessagePart(const std::string& full) {
  auto at = full.find(kMarker);
  return at == std::string::npos ? full : full.substr(0, at);
}

std::string TracebackPart(const std::string& full) {
  auto at = full.find(kMarker);
  return at == std::string::npos ? std::string() : full.substr(at + 1);
}
}  // namespace

LuaError::LuaError(const std::string& full)
    : std::runtime_error(full), message_(MessagePart(full)), traceback_(TracebackPart(full)) {}

// The base is built before the members, so both strings are read before they are moved.
LuaError::LuaError(std::string message, std::string traceback)
    : std::runtime_error(traceback.empty() ? message : message + "\n" + traceback),
      message_(std::move(message)),
      traceback_(std::move(traceback)) {}

}  // namespace script
