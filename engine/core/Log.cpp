/*
 * Passes each log line to the installed sinks in the order they were added, or to standard error
 * when there are none. One mutex guards the sink map and stays held while the sinks run, so a sink
 * must not log, add or remove sinks itself. LogCapture is such a sink: it stores lines under a
 * mutex of its own, so they can be read while other threads log.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <map>

namespace engine {
namespace {
struct Sinks {
  std::mutex mutex;
  std::map<int, Log::Sink> sinks;
  int next = 1;
};
Sinks& sinks() {
  static Sinks s;
  return s;
}
}  // namespace

const char* LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "info";
}

void Log::Write(LogLevel level, std::string_view text) {
  auto& s = sinks();
  std::lock_guard lock(s.mutex);
  if (s.sinks.empty()) {
    // A string_view need not end in a zero byte, so its length is passed as the precision.
    std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level), static_cast<int>(text.size()), text.data());
    return;
  }
  for (auto& [id, sink] : s.sinks) sink(level, text);
}

int Log::AddSink(Sink sink) {
  auto& s = sinks();
  std::lock_guard lock(s.mutex);
  int id = s.next++;
  s.sinks.emplace(id, std::move(sink));
  return id;
}

void Log::RemoveSink(int id) {
  auto& s = sinks();
  std::lock_guard lock(s.mutex);
  s.sinks.erase(id);
}

LogCapture::LogCapture(bool echo) : echo_(echo) {
  id_ = Log::AddSink([this](LogLevel level, std::string_view text) {
    std::lock_guard lock(mutex_);
    lines_.push_back({level, std::string(text)});
    if (echo_) std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level), static_cast<int>(text.size()), text.data());
  });
}

// Waits for a Write in progress, so no call can reach this object once its members go.
LogCapture::~LogCapture() { Log::RemoveSink(id_); }

std::vector<LogCapture::Line> LogCapture::Lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::vector<std::string> LogCapture::Texts(LogLevel level) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (auto& l : lines_)
    if (l.level == level) out.push_back(l.text);
  return out;
}

// Takes no lock here: Count takes mutex_, which cannot be locked twice by one thread.
bool LogCapture::Contains(LogLevel level, std::string_view needle) const { return Count(level, needle) > 0; }

bool LogCapture::Contains(std::string_view needle) const {
  std::lock_guard lock(mutex_);
  for (auto& l : lines_)
    if (l.text.find(needle) != std::string::npos) return true;
  return false;
}

size_t LogCapture::Count(LogLevel level, std::string_view needle) const {
  std::lock_guard lock(mutex_);
  size_t n = 0;
  for (auto& l : lines_)
    if (l.level == level && l.text.find(needle) != std::string::npos) ++n;
  return n;
}

void LogCapture::Clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

}  // namespace engine
