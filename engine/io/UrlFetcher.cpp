/*
 * Turns a URL into a completed or pending UrlFetch. Local schemes are read on the spot into an
 * Outcome and handed to Finish, while HTTP goes to libcurl. Fetch() only registers a Transfer with
 * the shared multi handle; PollAll() then moves the data, takes finished transfers out of the map
 * and completes them last. ReadAll() runs an easy handle of its own to the end instead and leaves
 * the multi handle alone.
 */
#include "engine/io/UrlFetcher.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/io/CurlSession.h"
#include "engine/io/TransferActivity.h"
#include "engine/io/ZipArchive.h"

namespace engine {
namespace {

struct Outcome {
  std::vector<uint8_t> bytes;
  UrlFetch::Mapping mapping;  // instead of `bytes` when `mapped`
  bool mapped = false;
  std::string error;
  long status = 0;
};

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Files at least this large are mapped, not copied: the packed resource file is read once,
// straight from the page cache.
constexpr size_t kMapAtLeast = size_t{1} << 20;

Outcome ReadFile(const std::filesystem::path& path) {
  Outcome out;
  std::error_code ec;
  // open() with O_RDONLY succeeds on a folder and only the later read fails, so folders are
  // refused here with a clear text.
  if (std::filesystem::is_directory(path, ec)) {
    out.error = "cannot read " + path.string() + ": is a folder";
    return out;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    out.error = "cannot read " + path.string() + ": " + std::strerror(errno);
    return out;
  }
  struct stat st {};
  // The threshold is inclusive: 1048576 bytes are mapped, 1048575 are read. It also keeps empty
  // files away from mmap, which refuses a length of 0.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) >= kMapAtLeast) {
    const auto size = static_cast<size_t>(st.st_size);
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (p != MAP_FAILED) {
      ::close(fd);
      // The pages stay mapped after the descriptor is closed; from here Mapping owns them and
      // unmaps them with the same size.
      out.mapping = UrlFetch::Mapping(p, size);
      out.mapped = true;
      return out;
    }
    // Not mappable (some special file systems): read it instead.
  }
  // Only a hint. The loop below goes on until read() returns 0, so files that report size 0 but
  // have content still come out whole.
  if (S_ISREG(st.st_mode) && st.st_size > 0) out.bytes.reserve(static_cast<size_t>(st.st_size));
  uint8_t buffer[1 << 16];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      out.bytes.insert(out.bytes.end(), buffer, buffer + n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      // Bytes read before the failure may still be in `out`; Finish drops them because the error
      // is set.
      out.error = "cannot read " + path.string() + ": " + std::strerror(errno);
      break;
    }
  }
  ::close(fd);
  return out;
}

Outcome ReadJarEntry(std::string_view rest) {
  Outcome out;
  const size_t bang = rest.find("!/");
  if (bang == std::string_view::npos) {
    out.error = "malformed jar URL (no \"!/\"): jar:file://" + std::string(rest);
    return out;
  }
  const std::string archive(rest.substr(0, bang));
  const std::string entry(rest.substr(bang + 2));
  try {
    ZipArchive zip = ZipArchive::Open(archive);
    auto index = zip.Find(entry);
    if (!index || entry.empty() || entry.back() == '/') {
      out.error = "no entry '" + entry + "' in " + archive;
      return out;
    }
    out.bytes = zip.Read(*index);
  } catch (const std::exception& e) {
    out.bytes.clear();
    out.error = e.what();
  }
  return out;
}

// The local schemes; nullopt-like `handled=false` for everything else.
bool ReadLocal(const std::string& url, Outcome& out) {
  std::string_view u(url);
  if (StartsWith(u, "file://")) {
    std::string_view path = u.substr(7);
    if (path.empty()) out.error = "empty file URL";
    else out = ReadFile(std::filesystem::path(std::string(path)));
    return true;
  }
  if (StartsWith(u, "jar:file://")) {
    out = ReadJarEntry(u.substr(11));
    return true;
  }
  return false;
}

}  // namespace

void UrlFetcher::FinishLocal(UrlFetch& fetch, std::vector<uint8_t> bytes, UrlFetch::Mapping mapping, bool mapped,
                             std::string error) {
  if (mapped) fetch.Finish(std::move(mapping), std::move(error));
  else fetch.Finish(std::move(bytes), std::move(error), 0);
}

namespace {

bool IsHttp(std::string_view url) { return StartsWith(url, "http://") || StartsWith(url, "https://"); }

// libcurl calls this for each piece of the body. Returning anything but size * count would make it
// abort the transfer.
size_t AppendBody(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<std::vector<uint8_t>*>(user);
  body->insert(body->end(), reinterpret_cast<uint8_t*>(data), reinterpret_cast<uint8_t*>(data) + size * count);
  TransferActivity::Received(size * count);
  return size * count;
}

Outcome HttpOutcome(CURL* easy, CURLcode code, const char* errorBuffer, std::vector<uint8_t>&& body,
                    const std::string& url) {
  Outcome out;
  // Read before the result is judged, so a transfer that broke off after the headers still reports
  // its status.
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &out.status);
  if (code != CURLE_OK) {
    out.error = CurlSession::ErrorText(code, errorBuffer);
  } else if (out.status >= 400) {
    out.error = "HTTP error " + std::to_string(out.status) + " for " + url;
  } else {
    out.bytes = std::move(body);
  }
  return out;
}

// libcurl holds the addresses of `body` and `errorBuffer`, so a Transfer must not move while its
// handle is alive; the map keeps it behind a unique_ptr for that.
struct Transfer {
  TransferActivity::Scope counted;
  CURL* easy = nullptr;
  std::shared_ptr<UrlFetch> fetch;
  std::vector<uint8_t> body;
  char errorBuffer[CURL_ERROR_SIZE];
};

// Main-thread state of the running HTTP transfers.
struct Multi {
  CURLM* multi = nullptr;
  std::map<CURL*, std::unique_ptr<Transfer>> transfers;
  bool polling = false;

  ~Multi() {
    for (auto& [easy, t] : transfers) {
      curl_multi_remove_handle(multi, easy);
      curl_easy_cleanup(easy);
    }
    if (multi) curl_multi_cleanup(multi);
  }
};

Multi& multiState() {
  static Multi m;
  if (!m.multi) {
    CurlSession::EnsureInit();
    m.multi = curl_multi_init();
  }
  return m;
}

}  // namespace

bool UrlFetcher::FinishedWithoutHttp(const std::string& url, UrlFetch& fetch) {
  Outcome local;
  if (ReadLocal(url, local)) {
    FinishLocal(fetch, std::move(local.bytes), std::move(local.mapping), local.mapped, std::move(local.error));
    return true;
  }
  if (!IsHttp(url)) {
    fetch.Finish({}, "unsupported URL: " + url, 0);
    return true;
  }
  return false;
}

std::shared_ptr<UrlFetch> UrlFetcher::Fetch(std::string url) {
  std::shared_ptr<UrlFetch> fetch(new UrlFetch(url));
  if (FinishedWithoutHttp(url, *fetch)) return fetch;
  Multi& m = multiState();
  auto t = std::make_unique<Transfer>();
  t->easy = curl_easy_init();
  t->fetch = fetch;
  if (!t->easy || !m.multi) {
    if (t->easy) curl_easy_cleanup(t->easy);
    fetch->Finish({}, "cannot start a transfer for " + url, 0);
    return fetch;
  }
  CurlSession::Configure(t->easy, url, t->errorBuffer, kConnectTimeoutSeconds);
  curl_easy_setopt(t->easy, CURLOPT_WRITEFUNCTION, &AppendBody);
  curl_easy_setopt(t->easy, CURLOPT_WRITEDATA, &t->body);
  if (curl_multi_add_handle(m.multi, t->easy) != CURLM_OK) {
    curl_easy_cleanup(t->easy);
    fetch->Finish({}, "cannot start a transfer for " + url, 0);
    return fetch;
  }
  CURL* key = t->easy;
  // Nothing is sent yet: the transfer starts moving with the next PollAll(). The easy handle is
  // the key because that is how curl_multi_info_read names a finished transfer.
  m.transfers.emplace(key, std::move(t));
  return fetch;
}

void UrlFetcher::PollAll() {
  Multi& m = multiState();
  // `polling` makes a nested call return while the map is being walked.
  if (m.transfers.empty() || m.polling) return;
  m.polling = true;
  int running = 0;
  curl_multi_perform(m.multi, &running);

  for (auto& [easy, t] : m.transfers) {
    curl_off_t now = 0, total = -1;
    curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &now);
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
    // A length that is unknown (-1) or 0 leaves the progress as it was; 512 of 2048 bytes gives
    // 0.25.
    if (total > 0) t->fetch->SetProgress(static_cast<float>(static_cast<double>(now) / static_cast<double>(total)));
  }

  // Completion callbacks may start new fetches, so finish them once the map is settled.
  std::vector<std::pair<std::shared_ptr<UrlFetch>, Outcome>> finished;
  int queued = 0;
  while (CURLMsg* msg = curl_multi_info_read(m.multi, &queued)) {
    if (msg->msg != CURLMSG_DONE) continue;
    auto it = m.transfers.find(msg->easy_handle);
    if (it == m.transfers.end()) continue;
    std::unique_ptr<Transfer> t = std::move(it->second);
    m.transfers.erase(it);
    // `msg` is not valid after curl_multi_remove_handle, so its result is read first.
    Outcome out = HttpOutcome(t->easy, msg->data.result, t->errorBuffer, std::move(t->body), t->fetch->url());
    curl_multi_remove_handle(m.multi, t->easy);
    curl_easy_cleanup(t->easy);
    finished.emplace_back(std::move(t->fetch), std::move(out));
  }
  // Cleared before the completions run, so a callback may poll again. The finished Transfers are
  // gone by now and no longer count in PendingCount() or InFlight().
  m.polling = false;
  for (auto& [fetch, out] : finished) fetch->Finish(std::move(out.bytes), std::move(out.error), out.status);
}

size_t UrlFetcher::PendingCount() { return multiState().transfers.size(); }

std::shared_ptr<UrlFetch> UrlFetcher::ReadAll(std::string url) {
  std::shared_ptr<UrlFetch> fetch(new UrlFetch(url));
  if (FinishedWithoutHttp(url, *fetch)) return fetch;
  CurlSession::EnsureInit();
  CURL* easy = curl_easy_init();
  if (!easy) {
    fetch->Finish({}, "cannot start a transfer for " + url, 0);
    return fetch;
  }
  std::vector<uint8_t> body;
  char errorBuffer[CURL_ERROR_SIZE];
  CurlSession::Configure(easy, url, errorBuffer, kConnectTimeoutSeconds);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &AppendBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
  // Blocks until the transfer ends. `body` and `errorBuffer` live on this stack frame, which is
  // enough because the handle is cleaned up before returning.
  CURLcode code = curl_easy_perform(easy);
  Outcome out = HttpOutcome(easy, code, errorBuffer, std::move(body), url);
  curl_easy_cleanup(easy);
  fetch->Finish(std::move(out.bytes), std::move(out.error), out.status);
  return fetch;
}

}  // namespace engine
