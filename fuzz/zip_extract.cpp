// Archive bytes from outside through both extractors into a fresh folder: they succeed or
// refuse, and nothing is ever written outside the target folder.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/core/Log.h"
#include "framework/files/ZIP.h"
#include "framework/files/ZIP2.h"

namespace fs = std::filesystem;

namespace {
// Every entry counts, folders as well as files. An error while listing turns the iterator into the
// end iterator, so the count so far is returned and nothing is thrown.
size_t CountFiles(const fs::path& p) {
  size_t n = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(p, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) ++n;
  return n;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Made once per process; the process id keeps fuzzers running side by side out of each other's
  // folders.
  static const fs::path base = [] {
    engine::Log::AddSink([](engine::LogLevel, std::string_view) {});  // quiet
    fs::path b = fs::temp_directory_path() / ("hostwerk-fuzz-zip-" + std::to_string(getpid()));
    fs::create_directories(b);
    return b;
  }();
  fs::path outside = base / "outside";
  // The target is nested so that an entry named "../x" lands in the counted folder around it.
  fs::path target = outside / "target";
  fs::remove_all(outside);
  fs::create_directories(target);
  fs::path archive = outside / "in.zip";
  {
    std::ofstream(archive, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // Entries under the target are in both counts and cancel out. Here that leaves 2, the target
  // folder and in.zip; a new file beside them would make it 3.
  const size_t before = CountFiles(outside) - CountFiles(target);
  ZIP2::decompress(archive.string(), target.string());
  std::vector<uint8_t> bytes(data, data + size);
  ZIP::decompress(&bytes, target.string());
  if (CountFiles(outside) - CountFiles(target) != before) std::abort();  // something escaped
  return 0;
}
