#pragma once
#include <string>

namespace engine {

class SystemInfo {
 public:
  // Stable per device; derived from the machine id unless set.
  static std::string deviceUniqueIdentifier();
  static void set_deviceUniqueIdentifier(std::string id) { deviceId_ = std::move(id); }
  static std::string deviceModel() { return "Hostwerk Headless"; }
  static std::string operatingSystem();

 private:
  static inline std::string deviceId_;
};

}  // namespace engine
