#pragma once
// A script error seen from C++: the Lua message and the Lua traceback taken where it was raised.
#include <stdexcept>
#include <string>

namespace script {

class LuaError : public std::runtime_error {
 public:
  // `full` is the text the error handler produced: the message, then "stack traceback:" lines.
  explicit LuaError(const std::string& full);
  LuaError(std::string message, std::string traceback);

  // The error's message without the traceback.
  const std::string& message() const { return message_; }
  // "stack traceback:" and the frames below it; empty when none was taken.
  const std::string& traceback() const { return traceback_; }

 private:
  std::string message_;
  std::string traceback_;
};

}  // namespace script
