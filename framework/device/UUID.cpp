/*
 * Builds the identifiers of a device and caches them. The uuid is the base, the uid puts the
 * platform name and "_" before it, and the MD5 forms digest those two texts. Each is worked out on
 * its first request and kept until ResetCache, with an empty string meaning not yet known.
 */
#include "framework/device/UUID.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>

#include "engine/core/Application.h"
#include "engine/core/ProcessState.h"
#include "engine/core/SystemInfo.h"
#include "framework/device/MD5Encrypt.h"

namespace Tkits {

// Takes the first link-layer interface whose address is not all zero and writes each byte as two
// digits, so 0x0A becomes "0A". The answer is "00" when the listing fails or no interface
// qualifies.
std::string UUID::getMacAddress() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return "00";
  std::string found;
  for (ifaddrs* i = list; i && found.empty(); i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_PACKET) continue;
    auto* ll = reinterpret_cast<sockaddr_ll*>(i->ifa_addr);
    bool allZero = true;
    for (int b = 0; b < ll->sll_halen; ++b) allZero = allZero && ll->sll_addr[b] == 0;
    if (ll->sll_halen == 0 || allZero) continue;  // loopback has no real address
    static const char* hex = "0123456789ABCDEF";
    for (int b = 0; b < ll->sll_halen; ++b) {
      found += hex[ll->sll_addr[b] >> 4];
      found += hex[ll->sll_addr[b] & 15];
    }
  }
  // The list from getifaddrs belongs to the caller, and the loop ends without returning so that
  // this is reached.
  freeifaddrs(list);
  return found.empty() ? "00" : found;
}

std::string UUID::uuid() {
  if (!cacheUUID.empty()) return cacheUUID;
  cacheUUID = engine::Application::isMobilePlatform() ? engine::SystemInfo::deviceUniqueIdentifier() : getMacAddress();
  return cacheUUID;
}

std::string UUID::uuidMd5() {
  if (cacheUUIDMD5.empty()) cacheUUIDMD5 = MD5Encrypt::encrypt(uuid());
  return cacheUUIDMD5;
}

std::string UUID::uid() {
  if (cacheUID.empty()) cacheUID = engine::Application::platformName() + "_" + uuid();
  return cacheUID;
}

std::string UUID::uidMd5() {
  if (cacheUIDMD5.empty()) cacheUIDMD5 = MD5Encrypt::encrypt(uid());
  return cacheUIDMD5;
}

// All four go together, since the others derive from the first and would otherwise keep its old
// value.
void UUID::ResetCache() { cacheUUID = cacheUUIDMD5 = cacheUID = cacheUIDMD5 = {}; }

}  // namespace Tkits

namespace {
const engine::ProcessState::Reset kProcessReset(engine::ProcessState::kSettings, [] { Tkits::UUID::ResetCache(); });
}  // namespace
