#pragma once
// A program run as the test's own child, for servers on loopback (nginx, other web servers).
// The child is killed when the thread that started it ends, so a crashed test leaves no server
// behind; the destructor stops it (SIGTERM, then SIGKILL).
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

class ChildProcess {
 public:
  // Starts argv[0] (a path, or a name looked up on PATH) with the rest as arguments, standard
  // input from /dev/null and standard output and error appended to `log`. Throws when it
  // cannot fork.
  ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& log);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // True once every port (0s are skipped) accepts connections; false when the child exits
  // first or `timeout` passes.
  bool WaitUntilAccepting(std::initializer_list<uint16_t> ports, std::chrono::milliseconds timeout);
  // Stops the child now; later calls do nothing.
  void Stop();
  bool running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// A socket bound to a loopback port the system picks (not listening yet); `port` is set.
int BindLoopbackSocket(uint16_t& port);
// A loopback port nobody listens on right now (the system's pick).
uint16_t FreeLoopbackPort();
// Whether something accepts connections on the loopback port.
bool LoopbackAccepts(uint16_t port);
