/*
 * Runs one blocking libcurl transfer and hands its body to a sink, an AtomicFile or a plain file,
 * in that order of preference. During curl_easy_perform libcurl calls WriteBody, ReadHeader and
 * Progress, which share the State on Run()'s stack. The destination is begun or opened when the
 * first body byte below status 400 arrives, or after the transfer when there was none. Run() then
 * turns the State, the curl code and the HTTP status into one error text.
 */
#include "engine/io/HttpDownload.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "engine/io/AtomicFile.h"
#include "engine/io/CurlSession.h"
#include "engine/io/TransferActivity.h"

namespace engine {
namespace {

struct State {
  const HttpDownload::Request* request = nullptr;
  CURL* easy = nullptr;
  std::FILE* file = nullptr;
  uint64_t written = 0;
  // No real byte count equals this start value, so a first progress call with 0 bytes is still
  // reported.
  uint64_t reported = UINT64_MAX;
  long status = 0;
  std::string writeError;
  bool cancelled = false;
  HttpDownload::Headers headers;
  bool begun = false;

  // `begun` is set before the call, so the sink hears Begin() once per transfer, whether Append()
  // or OpenFile() gets here first.
  bool Begin() {
    if (begun || !request->sink) return true;
    begun = true;
    writeError = request->sink->Begin(status, headers);
    return writeError.empty();
  }

  bool Append(const char* data, size_t n) {
    if (request->sink) {
      if (!Begin()) return false;
      writeError = request->sink->Write(data, n);
      return writeError.empty();
    }
    if (request->into) {
      // An exception must not unwind through libcurl's C frames, so it becomes an error text and a
      // false return.
      try {
        request->into->Write(data, n);
        return true;
      } catch (const std::system_error& e) {
        writeError = e.what();
        return false;
      }
    }
    if (!file && !OpenFile()) return false;
    if (std::fwrite(data, 1, n, file) != n) {
      writeError = "cannot write " + request->path.string() + ": " + std::strerror(errno);
      return false;
    }
    return true;
  }

  bool OpenFile() {
    if (request->sink) return Begin();
    if (request->into) return true;
    file = std::fopen(request->path.c_str(), "wb");
    if (!file) {
      writeError = "cannot write " + request->path.string() + ": " + std::strerror(errno);
      return false;
    }
    return true;
  }
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* s = static_cast<State*>(user);
  const size_t n = size * count;
  curl_easy_getinfo(s->easy, CURLINFO_RESPONSE_CODE, &s->status);
  if (s->status >= 400) return n;  // an error page is not the file
  // A count other than n makes libcurl abort the transfer; the cause waits in writeError for
  // Run().
  if (!s->Append(data, n)) return 0;
  s->written += n;
  TransferActivity::Received(n);
  return n;
}

// Keeps the headers of the last response (a redirect's are dropped at the next status line).
size_t ReadHeader(char* data, size_t size, size_t count, void* user) {
  auto* s = static_cast<State*>(user);
  const size_t n = size * count;
  std::string line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line.rfind("HTTP/", 0) == 0) {
    s->headers.clear();
  } else if (const size_t colon = line.find(':'); colon != std::string::npos) {
    std::string name = line.substr(0, colon);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t v = line.find_first_not_of(" \t", colon + 1);
    s->headers[name] = v == std::string::npos ? std::string() : line.substr(v);
  }
  return n;
}

int Progress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
  auto* s = static_cast<State*>(user);
  if (s->request->cancel && s->request->cancel->load()) {
    s->cancelled = true;
    return 1;
  }
  // libcurl also calls this when nothing moved, so an unchanged count is skipped. A total of 0
  // tells the caller that the size is unknown.
  if (s->request->progress && s->status < 400 && static_cast<uint64_t>(dlnow) != s->reported) {
    s->reported = static_cast<uint64_t>(dlnow);
    s->request->progress(s->reported, dltotal > 0 ? static_cast<uint64_t>(dltotal) : 0);
  }
  return 0;
}

}  // namespace

HttpDownload::Result HttpDownload::Run(const Request& request) {
  TransferActivity::Scope counted;
  Result result;
  CurlSession::EnsureInit();
  CURL* easy = curl_easy_init();
  if (!easy) {
    result.error = "cannot start a transfer for " + request.url;
    return result;
  }
  State s;
  s.request = &request;
  s.easy = easy;
  char errorBuffer[CURL_ERROR_SIZE];
  CurlSession::Configure(easy, request.url, errorBuffer, request.connectTimeoutSeconds);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &s);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &ReadHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &s);
  curl_slist* extra = nullptr;
  for (const std::string& h : request.headers) extra = curl_slist_append(extra, h.c_str());
  if (extra) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, extra);
  if (request.share) curl_easy_setopt(easy, CURLOPT_SHARE, request.share);
  // Without this libcurl does not call Progress, and a cancel request would go unnoticed.
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Progress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &s);
  if (request.stallTimeoutSeconds > 0) {
    // A limit of 0 would switch libcurl's stall check off, hence at least 1 byte per second.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, std::max(request.minBytesPerSecond, 1L));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, request.stallTimeoutSeconds);
  }

  const CURLcode code = curl_easy_perform(easy);
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &result.httpStatus);
  curl_easy_cleanup(easy);
  curl_slist_free_all(extra);

  // The most specific cause goes first: a failed write or a cancel also makes curl_easy_perform
  // fail, but with a generic code.
  if (!s.writeError.empty()) {
    result.error = s.writeError;
  } else if (s.cancelled) {
    result.error = "download cancelled: " + request.url;
  } else if (code != CURLE_OK) {
    result.error = CurlSession::ErrorText(code, errorBuffer);
    result.timedOut = code == CURLE_OPERATION_TIMEDOUT;
  } else if (result.httpStatus >= 400) {
    result.error = "HTTP error " + std::to_string(result.httpStatus) + " for " + request.url;
  }

  // WriteBody never ran for an empty body, so the sink's Begin() would otherwise be told status 0.
  s.status = result.httpStatus;
  if (result.ok() && !s.file && !s.OpenFile()) result.error = s.writeError;  // empty body
  // fclose writes out the buffered rest, so a full disk may show only here. It runs after a failed
  // transfer too; only the message depends on ok().
  if (s.file && std::fclose(s.file) != 0 && result.ok())
    result.error = "cannot write " + request.path.string() + ": " + std::strerror(errno);
  // `file` is closed by now and only tells that this transfer opened `path`; a sink or `into` is
  // left to the caller.
  if (!result.ok() && s.file) {
    std::error_code ec;
    std::filesystem::remove(request.path, ec);
  }
  result.bytes = s.written;
  return result;
}

}  // namespace engine
