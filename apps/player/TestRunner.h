#pragma once
// hostwerk-player --test FILE.lua: a game team's own tests, run in the game's machine once
// Main.main has returned. The file returns a table of test functions; each runs, in name order,
// as a routine (so it may wait for frames: TestKit.Frames, TestKit.Until) with a limit of
// frames. Each gives one line, "ok N name" or "not ok N name: message" (the first line of the
// error and its traceback, or "after N frames" for one that ran out of frames), and the run
// closes with "N passed, N failed".
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TestRunner {
 public:
  using Print = std::function<void(const std::string& line)>;

  // `file` names the test file, `source` is its text; `frameLimit` frames per test.
  TestRunner(std::string file, std::string source, int frameLimit, Print print);
  ~TestRunner();
  TestRunner(const TestRunner&) = delete;
  TestRunner& operator=(const TestRunner&) = delete;

  // At the end of every frame: loads the tests once Main.main has returned, then runs them.
  void Frame();

  // The file did not return a table of test functions (why()), or the tests could not start.
  bool broken() const { return broken_; }
  const std::string& why() const { return why_; }
  // Main.main returned and the file was run.
  bool loaded() const { return loaded_; }
  // Every test has given its line.
  bool finished() const { return finished_; }
  // The run stopped with tests not done: each of them fails with `reason`, and the closing line
  // is printed.
  void Abandon(const std::string& reason);
  int failed() const { return failed_; }

 private:
  void Load();
  void StartNext();
  void Report(bool ok, const std::string& message);
  void Close();

  struct Machine;
  std::string file_, source_;
  int frameLimit_;
  Print print_;
  std::unique_ptr<Machine> vm_;
  std::vector<std::string> names_;
  size_t next_ = 0;   // index of the test to start next
  int frames_ = 0;    // frames the running test has had
  bool running_ = false, loaded_ = false, broken_ = false, finished_ = false;
  int passed_ = 0, failed_ = 0;
  std::string why_;
};
