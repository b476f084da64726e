/*
 * Gives transfers a common libcurl set-up and turns their failures into text. EnsureInit() has to
 * come before the first easy handle is used; Configure() then prepares the handle, and ErrorText()
 * reads the buffer registered there.
 */
#include "engine/io/CurlSession.h"

#include <curl/curl.h>

#include <mutex>

namespace engine {

void CurlSession::EnsureInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void CurlSession::Configure(CURL* easy, const std::string& url, char* errorBuffer, long connectTimeoutSeconds) {
  // Emptied first, so ErrorText() does not append stale bytes when libcurl fails without writing a
  // detail.
  errorBuffer[0] = '\0';
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
  // Without this, libcurl may time out name lookups with a signal, which is unsound in a process
  // with several threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, connectTimeoutSeconds);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, "Hostwerk");
  // Offer, and decode, every content encoding this libcurl was built with (gzip, deflate...):
  // some servers compress whatever the client asks for.
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
}

std::string CurlSession::ErrorText(int code, const char* errorBuffer) {
  std::string text = curl_easy_strerror(static_cast<CURLcode>(code));
  if (errorBuffer && errorBuffer[0]) {
    text += ": ";
    text += errorBuffer;
  }
  return text;
}

}  // namespace engine
