#pragma once
// The real nginx (/usr/sbin/nginx) serving a folder on a loopback port, run as this test's
// own child process with its own configuration, logs and temporary files in a fresh folder.
// The constructor returns once the port accepts connections and throws (with nginx's error
// log) when it cannot start. The destructor stops it; nginx is also killed when the thread
// that started it ends, so a crashed test leaves no server behind.
//
// Paths served:
//   /<file>          the file below root; 404 when missing
//   /moved/<file>    a 302 redirect to /<file>
//   /slow/<file>     the file below root at kSlowBytesPerSecond
//   /rate/<file>     the file below root at kRateBytesPerSecond
//   /norange/<file>  the file below root, whole even when a range is asked for (200)
//   /stall/<any>     accepted and never answered (proxied to a socket that never accepts)
//   /status/403, /status/500, /status/503   that status
// With Options::tls, the same on an HTTPS port with a fresh self-signed certificate for
// 127.0.0.1 (which no client trusts, so certificate checks fail against it).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class ChildProcess;
class TempDir;

class NginxServer {
 public:
  static constexpr int kSlowBytesPerSecond = 16 * 1024;
  static constexpr int kRateBytesPerSecond = 8 * 1024 * 1024;

  struct Options {
    bool tls = false;
  };

  explicit NginxServer(std::filesystem::path root);
  NginxServer(std::filesystem::path root, Options options);
  ~NginxServer();
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  uint16_t port() const { return port_; }
  // "http://127.0.0.1:<port>", and the https one (empty without tls).
  std::string baseUrl() const;
  std::string httpsBaseUrl() const;
  // baseUrl() + path (path starts with "/").
  std::string url(std::string_view path) const { return baseUrl() + std::string(path); }
  const std::filesystem::path& root() const { return root_; }

  std::string AccessLog() const;
  // The requests answered so far, in the order they ended.
  struct Request {
    int status = 0;
    uint64_t bytes = 0;          // body bytes sent
    double start = 0, end = 0;   // seconds since the epoch, to the millisecond
    double seconds = 0;
    std::string uri;             // with its query
  };
  std::vector<Request> Requests() const;
  std::string ErrorLog() const;

  // Stops nginx now (a server that is down); later calls do nothing.
  void Stop();
  bool running() const { return child_ != nullptr; }

 private:
  void Launch();
  void Start();

  std::filesystem::path root_;
  Options options_;
  std::unique_ptr<TempDir> dir_;
  std::unique_ptr<ChildProcess> child_;
  int stallSocket_ = -1;
  uint16_t port_ = 0;
  uint16_t tlsPort_ = 0;
};

// A loopback port that nothing listens on (connections to it are refused).
uint16_t UnusedLoopbackPort();
