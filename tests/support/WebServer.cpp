/*
 * Starts one of three web servers as a child process on a free port and keeps it only once it
 * accepts connections.
 */
#include "support/WebServer.h"

#include <stdexcept>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

WebServer::WebServer(Kind kind, std::filesystem::path root) : dir_(std::make_unique<TempDir>()) {
  const std::string folder = std::filesystem::absolute(root).string();
  const std::filesystem::path log = *dir_ / "server.log";
  // The free port may be taken between our check and the server's bind; try a few.
  for (int attempt = 0; attempt < 5 && !child_; ++attempt) {
    port_ = FreeLoopbackPort();
    const std::string port = std::to_string(port_);
    std::vector<std::string> argv;
    switch (kind) {
      case Kind::Odd:
        argv = {"python3", HOSTWERK_SOURCE_DIR "/tests/support/odd_http_server.py", folder, port};
        break;
      case Kind::PythonHttpServer:
        argv = {"python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory", folder, port};
        break;
      case Kind::BusyboxHttpd:
        argv = {"busybox", "httpd", "-f", "-p", "127.0.0.1:" + port, "-h", folder};
        break;
    }
    // A child that is not accepting within 10 seconds is destroyed at the end of this pass, and
    // the next one tries a new port, whatever the cause was.
    auto child = std::make_unique<ChildProcess>(argv, log);
    if (child->WaitUntilAccepting({port_}, std::chrono::seconds(10))) child_ = std::move(child);
  }
  if (!child_) throw std::runtime_error("WebServer: " + std::string(kind == Kind::BusyboxHttpd ? "busybox httpd" : "python3") +
                                        " did not start. Its output:\n" + ReadFileBytes(log));
}

// Defined here, where ChildProcess and TempDir are complete types. Members are destroyed in
// reverse order, so the server goes before the folder holding its log.
WebServer::~WebServer() = default;

std::string WebServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
