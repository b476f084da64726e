/*
 * Describes the host: a device id hashed from the machine id file and an operating system string
 * from uname. The id is computed once and cached in deviceId_, so a non-empty value set beforehand
 * wins.
 */
#include "engine/core/SystemInfo.h"

#include <openssl/evp.h>
#include <sys/utsname.h>

#include <fstream>
#include <iterator>

namespace engine {

std::string SystemInfo::deviceUniqueIdentifier() {
  if (!deviceId_.empty()) return deviceId_;
  std::string seed;
  for (const char* p : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    std::ifstream in(p);
    if (in) {
      seed.assign(std::istreambuf_iterator<char>(in), {});
      break;
    }
  }
  if (seed.empty()) seed = "hostwerk-device";
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  // SHA-1 gives 20 bytes, hence 40 hex digits; byte 0x3f becomes "3f".
  EVP_Digest(seed.data(), seed.size(), md, &len, EVP_sha1(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < len; ++i) {
    out += hex[md[i] >> 4];
    out += hex[md[i] & 15];
  }
  deviceId_ = out;
  return deviceId_;
}

std::string SystemInfo::operatingSystem() {
  utsname u{};
  if (uname(&u) != 0) return "Linux";
  return std::string(u.sysname) + " " + u.release;
}

}  // namespace engine
