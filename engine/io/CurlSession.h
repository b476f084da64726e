#pragma once
// Shared libcurl set-up for the fetcher and the downloader: one global init, and the options
// every transfer of ours uses (verified TLS, http(s)-only redirects, no signals, decoded
// content encodings).
#include <string>

typedef void CURL;

namespace engine {

class CurlSession {
 public:
  // Thread-safe; runs curl_global_init once.
  static void EnsureInit();
  // Applies our common options to `easy`; `errorBuffer` must hold CURL_ERROR_SIZE bytes and
  // outlive the transfer.
  static void Configure(CURL* easy, const std::string& url, char* errorBuffer, long connectTimeoutSeconds);
  // A readable error text for a failed transfer.
  static std::string ErrorText(int code, const char* errorBuffer);
};

}  // namespace engine
