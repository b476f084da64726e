// Update lists from the server: parsed into entries whose local paths all lie below the patch
// data folder and that all carry a digest, or refused whole at the first line that would leave
// it or has no digest. No other outcome.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/io/SafePath.h"
#include "framework/provisioning/UpdateList.h"

namespace {
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
bool Trimmed(const std::string& s) { return s.empty() || (!IsSpace(s.front()) && !IsSpace(s.back())); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string root = "/data/game/1/";
  const std::string_view list(reinterpret_cast<const char*>(data), size);
  size_t lines = 0;
  for (size_t start = 0; start <= list.size();) {
    size_t end = list.find('\n', start);
    if (end == std::string_view::npos) end = list.size();
    std::string_view piece = list.substr(start, end - start);
    bool blank = true;
    for (char c : piece) blank = blank && IsSpace(c);
    if (!blank) ++lines;
    start = end + 1;
  }
  try {
    const auto entries = UpdateList::Parse(list, root);
    if (entries.size() != lines) std::abort();
    for (const auto& e : entries) {
      if (e.local.compare(0, root.size(), root) != 0) std::abort();
      // What follows the root is a plain relative name that stays below it.
      const std::string rest = e.local.substr(root.size());
      const engine::SafeName again = engine::NormaliseRelativeName(rest);
      if (!again.ok() || again.name != rest) std::abort();
      // Every accepted line carries a digest text.
      if (e.md5.size() != 32) std::abort();
      for (char c : e.md5)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) std::abort();
    }
  } catch (const UpdateList::Refused& r) {
    if (!Trimmed(r.name) || r.line == 0) std::abort();
  }
  return 0;
}
