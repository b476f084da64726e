// The update download's costs, with the real player against nginx on loopback.
//
// patches: bytes nginx serves for an update of 100 files of 64 KB of which 10 changed by a
// small edit, with the list offering patches (hostwerk-pack files --delta-from) against the
// same update without them. Three runs each, taken in turn; the bytes are the same every run.
//
// side by side: 40 files of 1 MB through a proxy that holds every request 20 ms (a distant
// server), downloaded with --update-parallel 4 against one at a time. The time is the one the
// player's own summary line gives for the update. Best of three runs each, taken in turn.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/NginxServer.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRuns = 3;

// The unnamed stream is destroyed at the end of its statement, which flushes and closes the file,
// so a tool started next reads it whole.
void Write(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string; for a player's output, UpdateSeconds
// turns that into -1.
std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The bytes depend only on the generator's state, so a fixed seed and the same order of calls give
// the same files every time.
std::string Noise(std::mt19937_64& rng, size_t n) {
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng() & 0xff);
  return s;
}

bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Single quotes keep spaces and shell characters literal; the path itself must hold no single
// quote.
std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

const std::string kPack = HOSTWERK_BINARY_DIR "/apps/hostwerk-pack";
const std::string kPlayer = HOSTWERK_BINARY_DIR "/apps/hostwerk-player";

// A package of `files` whose scripts quit at once.
bool BuildPackage(const fs::path& scratch, const fs::path& content, const fs::path& apk) {
  Write(scratch / "lua/Main.lua", "Main = {}\nfunction Main.main() Application.Quit(0) end\n");
  // The first two commands write into content and the last packs it, so the order matters, and &&
  // stops at the first failure. The callers copy content to the server tree afterwards, so the
  // bundles and scripts are on both sides.
  return Run("'" + kPack + "' bundles '" HOSTWERK_SOURCE_DIR "/tests/apps/crash/fixtures/bundles' " + Quote(content)) &&
         Run("'" + kPack + "' lua " + Quote(scratch / "lua") + " " + Quote(content)) &&
         Run("'" + kPack + "' app --content " + Quote(content) + " --base-id 1 --patch-id 1 --out " + Quote(apk));
}

// One update run on a fresh copy of nothing: the player's output.
std::string Update(const fs::path& apk, const fs::path& data, const std::string& url, int parallel) {
  // Without this, a run would find the files that the run before it downloaded. The output goes
  // beside the data directory, not into it, so it needs no directory to exist first.
  fs::remove_all(data);
  const fs::path out = data.string() + ".out";
  // The exit status is not looked at: callers judge the run by passing the output to
  // UpdateSeconds.
  std::system(("'" + kPlayer + "' --package " + Quote(apk) + " --platform android --data " + Quote(data) +
               " --fast --frames 10000000 --update --update-url '" + url + "' --update-parallel " +
               std::to_string(parallel) + " >" + Quote(out) + " 2>&1")
                  .c_str());
  return Read(out);
}

// Seconds from the player's summary line ("... bytes in 1.23 s ..."), or -1.
double UpdateSeconds(const std::string& output) {
  const size_t at = output.find("update: ");
  // A summary line alone is not enough; the player's completion message must be there too.
  if (at == std::string::npos || output.find("更新完成!!") == std::string::npos) return -1;
  const size_t in = output.find(" bytes in ", at);
  // 10 is the length of " bytes in ", so atof starts at the number and stops at the space after
  // it: " bytes in 1.23 s" gives 1.23.
  return in == std::string::npos ? -1 : std::atof(output.c_str() + in + 10);
}

// Counts the requests from index from onwards, leaving out those for files.txt, so the size of the
// list itself does not enter the comparison.
uint64_t ServedBytes(const NginxServer& server, size_t from) {
  const auto requests = server.Requests();
  uint64_t bytes = 0;
  for (size_t i = from; i < requests.size(); ++i)
    if (requests[i].uri.find("files.txt") == std::string::npos) bytes += requests[i].bytes;
  return bytes;
}

void Patches(const fs::path& scratch) {
  std::mt19937_64 rng(7);
  const fs::path v1 = scratch / "v1";
  for (int i = 0; i < 100; ++i) Write(v1 / ("data/f" + std::to_string(i) + ".bin"), Noise(rng, 64 << 10));
  const fs::path apk = scratch / "v1.apk";
  if (!BuildPackage(scratch, v1, apk)) {
    std::printf("patches: not measured: the package could not be built\n");
    return;
  }
  // The same update twice: with patches offered and without.
  fs::create_directories(scratch / "srv");
  for (const char* name : {"on", "off"}) {
    fs::copy(v1, scratch / "srv" / name, fs::copy_options::recursive);
    // Takes f0, f10 and so on up to f90, ten files, with identical edits in both trees.
    for (int i = 0; i < 100; i += 10) {
      const fs::path f = scratch / "srv" / name / ("data/f" + std::to_string(i) + ".bin");
      std::string bytes = Read(f);
      // Eight bytes replace eight, so the size stays 65,536. The offset moves with the file: 1000
      // in f0, 10000 in f90.
      bytes.replace(1000 + i * 100, 8, "an edit!");
      Write(f, bytes);
    }
  }
  // The patches are made against v1, the same tree that went into the package the player starts
  // from.
  if (!Run("'" + kPack + "' files " + Quote(scratch / "srv/on") + " --delta-from " + Quote(v1)) ||
      !Run("'" + kPack + "' files " + Quote(scratch / "srv/off"))) {
    std::printf("patches: not measured: the lists could not be made\n");
    return;
  }
  NginxServer server(scratch / "srv");
  // Each run overwrites its side's figure, so the ratio is taken from the last run.
  uint64_t on = 0, off = 0;
  for (int run = 0; run < kRuns; ++run) {
    for (const char* name : {"on", "off"}) {
      // The server's request log keeps growing, so this marks where the coming run's requests
      // begin.
      const size_t before = server.Requests().size();
      const std::string out = Update(apk, scratch / "device", server.baseUrl() + "/" + name + "/", 1);
      if (UpdateSeconds(out) < 0) {
        std::printf("patches: not measured: the update failed:\n%s\n", out.c_str());
        return;
      }
      (std::string(name) == "on" ? on : off) = ServedBytes(server, before);
    }
  }
  const double ratio = static_cast<double>(on) / static_cast<double>(off);
  std::printf("patches: %llu bytes served with patches, %llu without; ratio %.3f (target <= 0.2) %s [%d runs each]\n",
              static_cast<unsigned long long>(on), static_cast<unsigned long long>(off), ratio,
              ratio <= 0.2 ? "MET" : "MISSED", kRuns);
}

// Forwards loopback connections to `port`, holding each request head `delay` before it goes on.
class DelayProxy {
 public:
  // The address leaves the port at 0, so the system picks a free one and getsockname reads it
  // back. The socket is listening before the constructor returns, so url() can be used at once.
  DelayProxy(uint16_t port, std::chrono::milliseconds delay) : upstream_(port), delay_(delay) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 64) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      throw std::runtime_error("DelayProxy: cannot listen");
    port_ = ntohs(a.sin_port);
    // Started last, because the thread reads fd_.
    accept_ = std::thread([this] { Accept(); });
  }
  ~DelayProxy() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    // Accept is the only code that adds to pipes_, so it must have ended before the loop below
    // walks the vector.
    accept_.join();
    // Each pipe ends when its connection does, so this waits for open connections to finish.
    for (auto& t : pipes_) t.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  void Accept() {
    for (;;) {
      const int client = ::accept(fd_, nullptr, nullptr);
      if (client < 0) return;
      const int server = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a.sin_port = htons(upstream_);
      // A failed connection upstream drops this client only; the loop goes on accepting.
      if (::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(client);
        ::close(server);
        continue;
      }
      // Only this direction passes true, so replies are never held back.
      pipes_.emplace_back([this, client, server] { Pipe(client, server, true); });
      pipes_.emplace_back([this, client, server] {
        Pipe(server, client, false);
        ::close(client);
        ::close(server);
      });
    }
  }
  // Copies until end of stream or an error, then shuts down only the sending side of the target,
  // so that data can still flow the other way.
  void Pipe(int from, int to, bool requests) {
    char buf[65536];
    for (;;) {
      const ssize_t n = ::recv(from, buf, sizeof buf, 0);
      if (n <= 0) break;
      // A blank line ends an HTTP request head. The chunk containing it sleeps once before it is
      // sent on; chunks without one pass straight through.
      if (requests && std::string_view(buf, static_cast<size_t>(n)).find("\r\n\r\n") != std::string_view::npos)
        std::this_thread::sleep_for(delay_);
      // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise SIGPIPE
      // would end the whole benchmark.
      if (::send(to, buf, static_cast<size_t>(n), MSG_NOSIGNAL) != n) break;
    }
    ::shutdown(to, SHUT_WR);
  }

  // Both ports are kept in host byte order and converted where a socket address is filled in or
  // read.
  uint16_t upstream_;
  std::chrono::milliseconds delay_;
  int fd_ = -1;
  uint16_t port_ = 0;
  std::thread accept_;
  std::vector<std::thread> pipes_;
};

void SideBySide(const fs::path& scratch) {
  std::mt19937_64 rng(11);
  const fs::path content = scratch / "small";
  // The package carries only this small data file, so the 40 large files added to the server tree
  // below must all be downloaded.
  Write(content / "data/readme.txt", "the files come with the update");
  const fs::path apk = scratch / "small.apk";
  if (!BuildPackage(scratch, content, apk)) {
    std::printf("side by side: not measured: the package could not be built\n");
    return;
  }
  fs::create_directories(scratch / "srv2");
  fs::copy(content, scratch / "srv2/u", fs::copy_options::recursive);
  for (int i = 0; i < 40; ++i) Write(scratch / "srv2/u" / ("data/m" + std::to_string(i) + ".bin"), Noise(rng, 1 << 20));
  if (!Run("'" + kPack + "' files " + Quote(scratch / "srv2/u"))) {
    std::printf("side by side: not measured: the list could not be made\n");
    return;
  }
  NginxServer server(scratch / "srv2");
  // Declared after the server and so destroyed first: nginx is still there while the proxy's pipes
  // finish.
  DelayProxy proxy(server.port(), std::chrono::milliseconds(20));
  double best1 = 1e9, best4 = 1e9;
  for (int run = 0; run < kRuns; ++run) {
    for (int n : {1, 4}) {
      const std::string out = Update(apk, scratch / "device2", proxy.url() + "/u/", n);
      const double s = UpdateSeconds(out);
      if (s < 0) {
        std::printf("side by side: not measured: the update failed:\n%s\n", out.c_str());
        return;
      }
      (n == 1 ? best1 : best4) = std::min(n == 1 ? best1 : best4, s);
    }
  }
  // If each file takes one request, the waiting alone is 40 x 20 ms = 0.8 s one at a time and 10 x
  // 20 ms = 0.2 s with four, a ratio of 0.25; transfer time moves it from there.
  const double ratio = best4 / best1;
  std::printf("side by side: 40 files of 1 MB, 20 ms per request: %.3f s with 4 at once, %.3f s one at a time; "
              "ratio %.3f (target <= 0.35) %s [best of %d runs each]\n",
              best4, best1, ratio, ratio <= 0.35 ? "MET" : "MISSED", kRuns);
}

}  // namespace

int main() {
  // The process id keeps benchmarks running at the same time out of each other's files.
  const fs::path scratch = fs::temp_directory_path() / ("hostwerk-bench-update-" + std::to_string(::getpid()));
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  try {
    Patches(scratch);
    SideBySide(scratch);
  } catch (const std::exception& e) {
    // An exception from Patches also skips SideBySide. The scratch directory is still removed, and
    // the exit code is 0 whatever was measured, so results are read from the printed lines.
    std::printf("update: not measured: %s\n", e.what());
  }
  fs::remove_all(scratch);
  return 0;
}
