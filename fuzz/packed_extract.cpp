// Packed resource files from outside, unpacked by the extraction's own unpacker (a batch at a
// time, written side by side, as the extraction does) into a fresh folder: each entry is written
// whole or the unpacking stops with an error at it, an entry cut short or refused is never
// written, and nothing outside the folder is touched.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/io/SafePath.h"
#include "framework/provisioning/ResourceUnpacker.h"

namespace fs = std::filesystem;

namespace {

// The entries as the format lays them out, decoded here independently; nullopt where an entry
// is cut short.
struct Entry {
  std::string path;
  std::string data;
};
std::vector<std::optional<Entry>> Decode(const uint8_t* p, size_t n, int32_t count) {
  std::vector<std::optional<Entry>> out;
  size_t at = 4;
  auto le = [&](size_t width, uint64_t& v) {
    if (n - at < width) return false;
    v = 0;
    for (size_t i = 0; i < width; ++i) v |= static_cast<uint64_t>(p[at + i]) << (8 * i);
    at += width;
    return true;
  };
  for (int32_t i = 0; i < count; ++i) {
    uint64_t len = 0, dlen = 0;
    Entry e;
    if (!le(2, len) || n - at < len) return out.push_back(std::nullopt), out;
    e.path.assign(reinterpret_cast<const char*>(p + at), len);
    at += len;
    if (!le(4, dlen) || (dlen & 0x80000000u) || n - at < dlen) return out.push_back(std::nullopt), out;
    e.data.assign(reinterpret_cast<const char*>(p + at), dlen);
    at += dlen;
    out.push_back(std::move(e));
  }
  return out;
}

std::set<std::string> Tree(const fs::path& root, const fs::path& skip) {
  std::set<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->path() == skip) {
      it.disable_recursion_pending();
      continue;
    }
    out.insert(it->path().string() + (it->is_directory() ? "/" : ":" + std::to_string(it->is_regular_file() ? it->file_size() : 0)));
  }
  return out;
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Inside(const fs::path& file, const fs::path& root) {
  const std::string f = file.lexically_normal().string(), r = root.string() + "/";
  return f.size() > r.size() && f.compare(0, r.size(), r) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The target sits three folders down, with a sentinel beside each level, so a name that
  // climbs out lands somewhere this check sees.
  static const fs::path base = [] {
    engine::Log::AddSink([](engine::LogLevel, std::string_view) {});  // quiet
    fs::path b = fs::temp_directory_path() / ("hostwerk-fuzz-packed-" + std::to_string(getpid()));
    fs::remove_all(b);
    fs::create_directories(b / "l1/l2/l3");
    for (const char* s : {"sentinel", "l1/sentinel", "l1/l2/sentinel", "l1/l2/l3/sentinel"})
      std::ofstream(b / s) << "keep";
    return b;
  }();
  static const fs::path target = base / "l1/l2/l3/target";
  static const std::set<std::string> around = Tree(base, target);
  fs::remove_all(target);
  fs::create_directories(target);

  std::optional<ResourceUnpacker> unpacker;
  try {
    unpacker.emplace(std::span<const uint8_t>(data, size), target, "fuzz.zembrio", 3);
  } catch (const std::runtime_error&) {
    // no count, or a negative one
    if (size >= 4 && (data[3] & 0x80) == 0) std::abort();
    return 0;
  }
  const int32_t count = unpacker->count();
  if (size < 4 || count < 0) std::abort();
  const auto entries = Decode(data, size, count);
  // Entries [from, to) were written: each file holds its entry whole.
  auto check = [&](int32_t from, int32_t to) {
    for (int32_t i = from; i < to; ++i) {
      if (static_cast<size_t>(i) >= entries.size() || !entries[i]) std::abort();  // cut short, yet written
      const engine::SafeName safe = engine::NormaliseRelativeName(entries[i]->path);
      if (!safe.ok()) std::abort();  // refused, yet written
      const fs::path file = target / safe.name;
      if (!Inside(file, target) || ReadAll(file) != entries[i]->data) std::abort();
    }
  };
  while (!unpacker->done()) {
    const int32_t before = unpacker->written();
    try {
      const int32_t n = unpacker->WriteNext(12 - before % 12);
      if (n < 1 || unpacker->written() != before + n) std::abort();
      check(before, before + n);
    } catch (const std::runtime_error&) {
      if (unpacker->written() < before) std::abort();
      check(before, unpacker->written());
      break;  // the first bad entry ends it
    }
  }
  if (unpacker->done() && static_cast<int32_t>(entries.size()) != count) std::abort();
  if (Tree(base, target) != around) std::abort();  // something outside the target changed
  return 0;
}
