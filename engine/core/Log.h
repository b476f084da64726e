#pragma once
// The engine log: three levels, free text, any number of sinks. Thread-safe: download and
// socket threads log too.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <mutex>

namespace engine {

enum class LogLevel { Info, Warning, Error };

const char* LogLevelName(LogLevel level);  // "info", "warning", "error"

class Log {
 public:
  using Sink = std::function<void(LogLevel, std::string_view)>;

  static void Info(std::string_view text) { Write(LogLevel::Info, text); }
  static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
  static void Error(std::string_view text) { Write(LogLevel::Error, text); }
  static void Write(LogLevel level, std::string_view text);

  // With no sink installed, lines go to standard error as "[level] TEXT".
  static int AddSink(Sink sink);
  static void RemoveSink(int id);
};

// Collects every line logged while it lives; for tests.
class LogCapture {
 public:
  struct Line {
    LogLevel level;
    std::string text;
  };
  explicit LogCapture(bool echo = false);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<Line> Lines() const;
  std::vector<std::string> Texts(LogLevel level) const;
  // Whether a line of this level contains `needle`.
  bool Contains(LogLevel level, std::string_view needle) const;
  bool Contains(std::string_view needle) const;
  size_t Count(LogLevel level, std::string_view needle) const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
  int id_;
  bool echo_;
};

}  // namespace engine
