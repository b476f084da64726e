// Patch descriptions and patch records from outside: the patch list reader and the patch
// selection's id reading either answer or throw their documented errors, whatever the JSON.
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "framework/provisioning/GameManager.h"
#include "framework/provisioning/PatchInfo.h"

namespace {

void Ids(const std::string& text, const char* baseKey, const char* patchKey) {
  GameManager::PatchIds ids;
  try {
    ids = GameManager::ReadPatchIds(text, baseKey, patchKey, "fuzz");
  } catch (const std::runtime_error&) {
    return;
  }
  // Whatever form was accepted, a plain JSON integer must read as itself.
  const nlohmann::json doc = nlohmann::json::parse(text);
  for (auto [key, got] : {std::pair{baseKey, ids.base}, std::pair{patchKey, ids.patch}}) {
    const nlohmann::json& v = doc.at(key);
    if (v.is_number_integer() && v.get<int64_t>() != got) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    engine::Log::AddSink([](engine::LogLevel, std::string_view) {});
    return true;
  }();
  (void)quiet;
  const std::string text(reinterpret_cast<const char*>(data), size);

  try {
    PatchInfo info(text);
    const int32_t n = info.getPatchListCount();
    if (n < 0) std::abort();
    for (int32_t i = -1; i <= n; ++i) {
      try {
        info.getPatchIdAt(i);
        if (i < 0 || i >= n) std::abort();
      } catch (const std::out_of_range&) {
        if (i >= 0 && i < n) std::abort();
      } catch (const std::runtime_error&) {
      }
    }
    try {
      info.getCurPatchId();
      info.printInfo();
    } catch (const std::runtime_error&) {
    }
  } catch (const std::runtime_error&) {
  }

  Ids(text, "B_ID", "P_ID");
  Ids(text, "bid", "pid");
  return 0;
}
