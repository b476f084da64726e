// An LD_PRELOAD library for tests: logs the flush and rename calls of a process, one line per
// call once it returned, to the file named by HOSTWERK_SYSCALL_LOG:
//   fsync <path>        fdatasync <path>        syncfs <path>
//   rename <from> <to>  (also for renameat and renameat2)
// Paths are absolute (a descriptor's path is read from /proc/self/fd). Without the variable
// the calls pass through unlogged. Built without sanitizers: it loads before their runtimes.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int LogFd() {
  static const int fd = [] {
    const char* file = std::getenv("HOSTWERK_SYSCALL_LOG");
    return file && *file ? ::open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
  }();
  return fd;
}

std::string PathOfFd(int fd) {
  char link[64], buf[4096];
  if (fd == AT_FDCWD) return ::getcwd(buf, sizeof buf) ? buf : "?";
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, buf, sizeof buf);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "?";
}

std::string Absolute(int dirfd, const char* path) {
  if (path && path[0] == '/') return path;
  return PathOfFd(dirfd) + "/" + (path ? path : "");
}

void Log(const std::string& line) {
  const int fd = LogFd();
  if (fd < 0) return;
  const std::string text = line + "\n";
  [[maybe_unused]] ssize_t n = ::write(fd, text.data(), text.size());  // O_APPEND: one line, whole
}

template <typename F>
F Real(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

template <typename Call>
int Logged(Call call, const std::string& line) {
  const int rc = call();
  const int err = errno;
  if (rc == 0) Log(line);
  errno = err;
  return rc;
}

}  // namespace

extern "C" {

int fsync(int fd) {
  static auto real = Real<int (*)(int)>("fsync");
  const std::string path = PathOfFd(fd);
  return Logged([&] { return real(fd); }, "fsync " + path);
}

int fdatasync(int fd) {
  static auto real = Real<int (*)(int)>("fdatasync");
  const std::string path = PathOfFd(fd);
  return Logged([&] { return real(fd); }, "fdatasync " + path);
}

int syncfs(int fd) {
  static auto real = Real<int (*)(int)>("syncfs");
  const std::string path = PathOfFd(fd);
  return Logged([&] { return real(fd); }, "syncfs " + path);
}

int rename(const char* from, const char* to) {
  static auto real = Real<int (*)(const char*, const char*)>("rename");
  const std::string line = "rename " + Absolute(AT_FDCWD, from) + " " + Absolute(AT_FDCWD, to);
  return Logged([&] { return real(from, to); }, line);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
  static auto real = Real<int (*)(int, const char*, int, const char*)>("renameat");
  const std::string line = "rename " + Absolute(fromDir, from) + " " + Absolute(toDir, to);
  return Logged([&] { return real(fromDir, from, toDir, to); }, line);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  static auto real = Real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  const std::string line = "rename " + Absolute(fromDir, from) + " " + Absolute(toDir, to);
  return Logged([&] { return real(fromDir, from, toDir, to, flags); }, line);
}

}  // extern "C"
