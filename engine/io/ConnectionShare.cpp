/*
 * Sets up a libcurl share handle through which transfers on several threads use common
 * connections, DNS results and TLS sessions. libcurl calls Lock and Unlock around its shared data,
 * using the mutexes in locks_.
 */
#include "engine/io/ConnectionShare.h"

#include <curl/curl.h>

#include <stdexcept>

#include "engine/io/CurlSession.h"

namespace engine {
namespace {

// The kind of data is the index, so work on different kinds does not block each other.
void Lock(CURL*, curl_lock_data data, curl_lock_access, void* user) { static_cast<std::mutex*>(user)[data].lock(); }
void Unlock(CURL*, curl_lock_data data, void* user) { static_cast<std::mutex*>(user)[data].unlock(); }

}  // namespace

ConnectionShare::ConnectionShare() {
  static_assert(CURL_LOCK_DATA_LAST <= 8, "one lock per kind of shared data");
  CurlSession::EnsureInit();
  CURLSH* share = curl_share_init();
  if (!share) throw std::runtime_error("cannot share connections: out of memory");
  curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Lock);
  curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Unlock);
  // libcurl keeps this pointer, so the object must stay where it is.
  curl_share_setopt(share, CURLSHOPT_USERDATA, locks_);
  curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
  curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  share_ = share;
}

ConnectionShare::~ConnectionShare() { curl_share_cleanup(static_cast<CURLSH*>(share_)); }

}  // namespace engine
