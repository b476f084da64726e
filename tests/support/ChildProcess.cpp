/*
 * Runs a program with fork and exec, polls its loopback ports until they answer, and stops it with
 * a signal and a wait. pid_ carries the state between these steps: it is above zero while a child
 * still has to be reaped, and -1 once it has been or Stop has taken over. The port helpers stand
 * alone, and the waiting loop uses one of them to probe by connecting.
 */
#include "support/ChildProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

namespace {
sockaddr_in Loopback(uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}
}  // namespace

int BindLoopbackSocket(uint16_t& port) {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) throw std::runtime_error("BindLoopbackSocket: socket() failed");
  // Port 0 lets the system choose; getsockname then writes the chosen port into a.
  sockaddr_in a = Loopback(0);
  socklen_t len = sizeof a;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    ::close(s);
    throw std::runtime_error("BindLoopbackSocket: cannot bind a loopback port");
  }
  port = ntohs(a.sin_port);
  return s;
}

uint16_t FreeLoopbackPort() {
  uint16_t port = 0;
  ::close(BindLoopbackSocket(port));
  return port;
}

bool LoopbackAccepts(uint16_t port) {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  sockaddr_in a = Loopback(port);
  const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& log) {
  // The argument pointers and the log path are prepared before fork, because allocating memory in
  // the child is not async-signal-safe.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const std::string out = log.string();
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("ChildProcess: fork failed");
  if (pid == 0) {
    // Only async-signal-safe calls until exec.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent ended before prctl took effect, no death signal would come, so the changed
    // parent id is checked here.
    if (::getppid() != parent) ::_exit(127);
    int in = ::open("/dev/null", O_RDONLY);
    int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (in < 0 || fd < 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  pid_ = pid;
}

ChildProcess::~ChildProcess() { Stop(); }

bool ChildProcess::WaitUntilAccepting(std::initializer_list<uint16_t> ports, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child is reaped, so its id may be reused; clearing it keeps Stop from signalling
      // another process.
      pid_ = -1;
      return false;
    }
    bool all = true;
    for (uint16_t port : ports) all = all && (port == 0 || LoopbackAccepts(port));
    if (all) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

void ChildProcess::Stop() {
  if (pid_ <= 0) return;
  const pid_t pid = pid_;
  // Cleared first, so a second call, such as the destructor's, returns at once.
  pid_ = -1;
  ::kill(pid, SIGTERM);
  // Up to five seconds for a clean exit; after that SIGKILL cannot be ignored, and the blocking
  // wait reaps the child.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}
