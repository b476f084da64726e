#pragma once
// Web servers other than nginx, serving a folder on a loopback port as the test's own child
// (see ChildProcess): the constructor returns once the port accepts connections and throws,
// with the server's output, when it cannot start.
//
//   Odd              tests/support/odd_http_server.py: chunked, redirected, gzip- and
//                    deflate-encoded bodies, wrong lengths, trickles and HTML for every path
//                    (its header lists the paths)
//   PythonHttpServer python's own http.server module
//   BusyboxHttpd     busybox's httpd
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

class ChildProcess;
class TempDir;

class WebServer {
 public:
  enum class Kind { Odd, PythonHttpServer, BusyboxHttpd };

  WebServer(Kind kind, std::filesystem::path root);
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  uint16_t port() const { return port_; }
  // "http://127.0.0.1:<port>"
  std::string baseUrl() const;

 private:
  std::unique_ptr<TempDir> dir_;
  std::unique_ptr<ChildProcess> child_;
  uint16_t port_ = 0;
};
