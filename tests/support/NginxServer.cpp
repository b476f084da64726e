/*
 * Writes an nginx configuration into a temporary folder, runs nginx on it as a child process and
 * reads its logs back. The constructor goes through Launch, which prepares the stall socket and
 * certificate, then picks ports, writes the configuration and calls Start. Start sets child_ only
 * once nginx accepts connections, so running() doubles as the result of an attempt. The logs stay
 * in dir_ and can still be read after Stop().
 */
#include "support/NginxServer.h"

#include <sstream>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace {

constexpr const char* kNginx = "/usr/sbin/nginx";

// A log that nginx has not created yet reads as empty instead of throwing.
std::string ReadOrEmpty(const std::filesystem::path& file) {
  try {
    return ReadFileBytes(file);
  } catch (const std::exception&) {
    return {};
  }
}

// A self-signed certificate for 127.0.0.1 and its key, as PEM files.
void WriteSelfSignedCertificate(const std::filesystem::path& cert, const std::filesystem::path& key) {
  EVP_PKEY* pkey = EVP_EC_gen("P-256");
  X509* x = X509_new();
  bool ok = pkey && x;
  if (ok) {
    // Versions count from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    // Valid from a minute ago, which tolerates small clock differences, until 24 hours from now.
    X509_gmtime_adj(X509_getm_notBefore(x), -60);
    X509_gmtime_adj(X509_getm_notAfter(x), 24 * 3600);
    X509_set_pubkey(x, pkey);
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Using the subject as issuer too is what makes the certificate self-signed.
    X509_set_issuer_name(x, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    // Clients look for an IP address in the subject alternative name, so the common name alone
    // would not match 127.0.0.1.
    if (X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1")) {
      X509_add_ext(x, san, -1);
      X509_EXTENSION_free(san);
    }
    // The signature covers the fields and the extension, so it has to come after they are set.
    // X509_sign returns the signature's size, or 0 on failure.
    ok = X509_sign(x, pkey, EVP_sha256()) > 0;
  }
  if (ok) {
    std::FILE* c = std::fopen(cert.c_str(), "wb");
    std::FILE* k = std::fopen(key.c_str(), "wb");
    ok = c && k && PEM_write_X509(c, x) == 1 && PEM_write_PrivateKey(k, pkey, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    if (c) std::fclose(c);
    if (k) std::fclose(k);
  }
  // Both free functions accept null, so this also cleans up after a failed allocation, before the
  // throw below.
  X509_free(x);
  EVP_PKEY_free(pkey);
  if (!ok) throw std::runtime_error("NginxServer: cannot make a test certificate");
}

// Quotes keep a path with spaces as one argument in the nginx configuration.
std::string Quote(const std::filesystem::path& p) { return std::string("\"").append(p.string()).append("\""); }

}  // namespace

uint16_t UnusedLoopbackPort() { return FreeLoopbackPort(); }

NginxServer::NginxServer(std::filesystem::path root) : NginxServer(std::move(root), Options{}) {}

// The root is made absolute because nginx would resolve a relative one against its -p prefix, the
// temporary folder.
NginxServer::NginxServer(std::filesystem::path root, Options options)
    : root_(std::filesystem::absolute(root)), options_(options), dir_(std::make_unique<TempDir>()) {
  try {
    Launch();
  } catch (...) {
    // The destructor does not run when the constructor throws, so the raw descriptor is closed
    // here; the smart pointers release what they own by themselves.
    if (stallSocket_ >= 0) ::close(stallSocket_);
    throw;
  }
}

void NginxServer::Launch() {
  if (::access(kNginx, X_OK) != 0)
    throw std::runtime_error(std::string("NginxServer: ") + kNginx + " is missing (Debian package nginx-light)");
  // A socket that listens but never accepts: the kernel completes the handshake, nginx sends
  // its request, and no answer ever comes.
  uint16_t stallPort = 0;
  stallSocket_ = BindLoopbackSocket(stallPort);
  if (::listen(stallSocket_, 64) != 0) throw std::runtime_error("NginxServer: listen() failed");
  if (options_.tls) WriteSelfSignedCertificate(*dir_ / "cert.pem", *dir_ / "key.pem");

  // The free port may be taken between our check and nginx's bind; try a few.
  std::string lastError;
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = FreeLoopbackPort();
    tlsPort_ = options_.tls ? FreeLoopbackPort() : 0;
    std::filesystem::create_directories(*dir_ / "tmp");
    const std::filesystem::path d = dir_->path();
    // With daemon and master process off, nginx stays a single foreground process, so the child we
    // hold is the server itself. The fields of the "requests" log format must keep the order in
    // which Requests() reads them.
    std::string conf =
        "daemon off;\n"
        "master_process off;\n"
        "worker_processes 1;\n"
        "pid " + Quote(d / "nginx.pid") + ";\n"
        "error_log " + Quote(d / "error.log") + " info;\n"
        "events { worker_connections 256; }\n"
        "http {\n"
        "  access_log " + Quote(d / "access.log") + ";\n"
        "  log_format requests '$status $body_bytes_sent $msec $request_time $request_uri';\n"
        "  access_log " + Quote(d / "requests.log") + " requests;\n"
        "  client_body_temp_path " + Quote(d / "tmp/body") + ";\n"
        "  proxy_temp_path " + Quote(d / "tmp/proxy") + ";\n"
        "  fastcgi_temp_path " + Quote(d / "tmp/fastcgi") + ";\n"
        "  uwsgi_temp_path " + Quote(d / "tmp/uwsgi") + ";\n"
        "  scgi_temp_path " + Quote(d / "tmp/scgi") + ";\n"
        "  default_type application/octet-stream;\n"
        "  server {\n"
        "    listen 127.0.0.1:" + std::to_string(port_) + ";\n";
    if (options_.tls) {
      conf += "    listen 127.0.0.1:" + std::to_string(tlsPort_) + " ssl;\n"
              "    ssl_certificate " + Quote(d / "cert.pem") + ";\n"
              "    ssl_certificate_key " + Quote(d / "key.pem") + ";\n";
    }
    // The aliases end in a slash like their locations, so /slow/a.bin maps to a.bin below root.
    // The hour-long proxy timeouts keep nginx from answering /stall/ with a 504 after its default
    // 60 seconds.
    conf +=
        "    server_name localhost;\n"
        "    root " + Quote(root_) + ";\n"
        "    location /moved/ { rewrite ^/moved/(.*)$ /$1 redirect; }\n"
        "    location /slow/ { alias " + Quote(root_.string() + "/") + "; sendfile off; limit_rate " +
        std::to_string(kSlowBytesPerSecond) + "; }\n"
        "    location /rate/ { alias " + Quote(root_.string() + "/") + "; sendfile off; limit_rate " +
        std::to_string(kRateBytesPerSecond) + "; }\n"
        "    location /norange/ { alias " + Quote(root_.string() + "/") + "; max_ranges 0; }\n"
        "    location /stall/ {\n"
        "      proxy_pass http://127.0.0.1:" + std::to_string(stallPort) + ";\n"
        "      proxy_connect_timeout 3600s; proxy_read_timeout 3600s; proxy_send_timeout 3600s;\n"
        "    }\n"
        "    location = /status/403 { return 403; }\n"
        "    location = /status/500 { return 500; }\n"
        "    location = /status/503 { return 503; }\n"
        "  }\n"
        "}\n";
    WriteFileBytes(d / "nginx.conf", conf);
    Start();
    if (running()) return;
    lastError = ErrorLog();
    // Only a port clash is worth another attempt with new ports; any other error would come back,
    // so the loop ends and the log is reported.
    if (lastError.find("Address already in use") == std::string::npos) break;
  }
  throw std::runtime_error("NginxServer: nginx did not start. Its log:\n" + lastError);
}

// Removes the previous error.log first, so that Launch does not mistake an earlier attempt's port
// clash for this one's. The -e option sends errors there even before the configuration has been
// read. If nginx does not accept connections within 10 seconds, the local child is destroyed on
// return and running() stays false.
void NginxServer::Start() {
  const std::filesystem::path d = dir_->path();
  std::filesystem::remove(d / "error.log");
  auto child = std::make_unique<ChildProcess>(
      std::vector<std::string>{kNginx, "-p", d.string() + "/", "-c", (d / "nginx.conf").string(), "-e",
                               (d / "error.log").string()},
      d / "stdout.log");
  if (child->WaitUntilAccepting({port_, tlsPort_}, std::chrono::seconds(10))) child_ = std::move(child);
}

NginxServer::~NginxServer() {
  // nginx goes first, while the socket behind /stall/ is still open.
  Stop();
  if (stallSocket_ >= 0) ::close(stallSocket_);
}

void NginxServer::Stop() { child_.reset(); }

std::string NginxServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string NginxServer::httpsBaseUrl() const {
  return options_.tls ? "https://127.0.0.1:" + std::to_string(tlsPort_) : std::string();
}

std::string NginxServer::AccessLog() const { return ReadOrEmpty(dir_->path() / "access.log"); }

// nginx logs a request when it ends, so the file is already in order of ending. The start is
// worked out from the logged end and duration: "200 5 1000.500 0.250 /a" gives start 1000.25 and
// end 1000.5. A line that does not yield all five fields is skipped.
std::vector<NginxServer::Request> NginxServer::Requests() const {
  std::vector<Request> out;
  std::istringstream in(ReadOrEmpty(dir_->path() / "requests.log"));
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    Request r;
    double end = 0;
    if (fields >> r.status >> r.bytes >> end >> r.seconds >> r.uri) {
      r.start = end - r.seconds;
      r.end = end;
      out.push_back(std::move(r));
    }
  }
  return out;
}

// Adds the child's own output, which can explain a failure that never reached error.log.
std::string NginxServer::ErrorLog() const {
  return ReadOrEmpty(dir_->path() / "error.log") + ReadOrEmpty(dir_->path() / "stdout.log");
}
