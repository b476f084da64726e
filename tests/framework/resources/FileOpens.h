#pragma once
// Counts the opens of files below a folder as the kernel reports them (inotify), so that a
// check of "one read per file" looks at the file system, not at the code under test. Folders
// are watched as they exist when the counter is made.
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <system_error>

class FileOpens {
 public:
  explicit FileOpens(const std::filesystem::path& root) : root_(root) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error("inotify_init1 failed");
    Watch(root, "");
    for (auto& e : std::filesystem::recursive_directory_iterator(root))
      if (e.is_directory()) Watch(e.path(), std::filesystem::relative(e.path(), root).generic_string() + "/");
  }
  ~FileOpens() { ::close(fd_); }
  FileOpens(const FileOpens&) = delete;
  FileOpens& operator=(const FileOpens&) = delete;

  // Opens so far of the file at `relative` ("ui/main") below the root.
  int Count(const std::string& relative) {
    Drain();
    auto it = counts_.find(relative);
    return it == counts_.end() ? 0 : it->second;
  }
  int Total() {
    Drain();
    int n = 0;
    for (auto& [name, c] : counts_) n += c;
    return n;
  }
  const std::map<std::string, int>& All() {
    Drain();
    return counts_;
  }

 private:
  void Watch(const std::filesystem::path& dir, std::string prefix) {
    // Closes are watched too, only so that two opens of one file in a row are not merged into
    // one event (the kernel merges identical events that follow each other unread).
    int wd = inotify_add_watch(fd_, dir.c_str(), IN_OPEN | IN_CLOSE_NOWRITE | IN_CLOSE_WRITE);
    if (wd < 0) throw std::runtime_error("inotify_add_watch failed for " + dir.string());
    dirs_[wd] = std::move(prefix);
  }
  void Drain() {
    alignas(inotify_event) char buf[16384];
    for (;;) {
      ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0) return;
      for (char* p = buf; p < buf + n;) {
        auto* ev = reinterpret_cast<inotify_event*>(p);
        if (ev->len > 0 && (ev->mask & IN_OPEN) && !(ev->mask & IN_ISDIR)) ++counts_[dirs_[ev->wd] + ev->name];
        p += sizeof(inotify_event) + ev->len;
      }
    }
  }

  std::filesystem::path root_;
  int fd_ = -1;
  std::map<int, std::string> dirs_;
  std::map<std::string, int> counts_;
};
