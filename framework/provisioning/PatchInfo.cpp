/*
 * Decodes a patch description and answers queries about its patch ids. The constructor runs
 * Decode, checks the overall shape and copies the list into patchList; the getters then check
 * single values when asked. A description can therefore construct well and still throw later, for
 * instance on a missing "P_ID". Both id getters convert through TruncateToInt32.
 */
#include "framework/provisioning/PatchInfo.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "engine/core/Log.h"

namespace {

int32_t TruncateToInt32(const nlohmann::json& v, const std::string& what) {
  if (!v.is_number()) throw std::runtime_error("PatchInfo: " + what + " is not a number: " + v.dump());
  const double d = v.get<double>();
  const double t = std::trunc(d);
  // The range test sees the truncated value: 2147483647.9 becomes 2147483647 and passes, while
  // 2147483648 is refused. It must precede the cast, which is undefined for values that do not
  // fit.
  if (!std::isfinite(t) || t < std::numeric_limits<int32_t>::min() || t > std::numeric_limits<int32_t>::max())
    throw std::runtime_error("PatchInfo: " + what + " is outside the 32-bit range: " + v.dump());
  return static_cast<int32_t>(t);
}

}  // namespace

nlohmann::json PatchInfo::Decode(const std::string& text) {
  const nlohmann::json::parser_callback_t limit = [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
    // This exception is not a nlohmann one, so it passes the catch below unchanged.
    if (depth > kMaxDepth) throw std::runtime_error("nested deeper than " + std::to_string(kMaxDepth) + " levels");
    return true;
  };
  try {
    return nlohmann::json::parse(text, limit);
  } catch (const nlohmann::json::exception& e) {
    throw std::runtime_error(e.what());
  }
}

PatchInfo::PatchInfo(const std::string& jsonStr) {
  try {
    patchInfo = Decode(jsonStr);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(std::string("PatchInfo: not valid JSON: ") + e.what());
  }
  if (!patchInfo.is_object()) throw std::runtime_error("PatchInfo: the patch description is not a JSON object");
  auto it = patchInfo.find(KEY_PATCH_LIST);
  // A null list counts as absent, leaving patchList unset and the count 0.
  if (it != patchInfo.end() && !it->is_null()) {
    if (!it->is_array()) throw std::runtime_error("PatchInfo: \"PATCH_LIST\" is not a list");
    patchList = *it;
  }
}

int32_t PatchInfo::getPatchListCount() const { return patchList ? static_cast<int32_t>(patchList->size()) : 0; }

// For the list [{}, {"pid": 7.9}], index 0 gives 0, index 1 gives 7 and index 2 throws. An entry
// with other fields but no "pid" throws instead of giving 0.
int32_t PatchInfo::getPatchIdAt(int32_t index) const {
  if (index < 0 || index >= getPatchListCount())
    throw std::out_of_range("PatchInfo: no patch at index " + std::to_string(index) + " (the list holds " +
                            std::to_string(getPatchListCount()) + ")");
  const nlohmann::json& entry = (*patchList)[static_cast<size_t>(index)];
  if (entry.is_null() || (entry.is_object() && entry.empty())) return 0;
  if (!entry.is_object())
    throw std::runtime_error("PatchInfo: patch " + std::to_string(index) + " is not a JSON object");
  auto pid = entry.find(KEY_SUB_PID);
  if (pid == entry.end())
    throw std::runtime_error("PatchInfo: patch " + std::to_string(index) + " has no \"pid\"");
  return TruncateToInt32(*pid, "\"pid\" of patch " + std::to_string(index));
}

int32_t PatchInfo::getCurPatchId() const {
  auto it = patchInfo.find(KEY_P_ID);
  if (it == patchInfo.end()) throw std::runtime_error("PatchInfo: the description has no \"P_ID\"");
  return TruncateToInt32(*it, "\"P_ID\"");
}

// Throws like getCurPatchId when "P_ID" is unusable, and then logs nothing.
void PatchInfo::printInfo() const {
  engine::Log::Info("path list count:" + std::to_string(getPatchListCount()) +
                    ", cur pid:" + std::to_string(getCurPatchId()));
}
