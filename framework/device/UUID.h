#pragma once
// A stable identifier for the device, raw, with the platform's name in front, and as digests.
// Each value is computed once per run and kept in memory only.
#include <string>

namespace Tkits {

class UUID {
 public:
  // Hardware address of the first network interface that has one (hexadecimal digits, no
  // separators); "00" when none has.
  static std::string getMacAddress();
  static std::string uuid();
  static std::string uuidMd5();
  static std::string uid();
  static std::string uidMd5();
  // Forgets the cached values (tests).
  static void ResetCache();

 private:
  static inline std::string cacheUUID;
  static inline std::string cacheUUIDMD5;
  static inline std::string cacheUID;
  static inline std::string cacheUIDMD5;
};

}  // namespace Tkits
