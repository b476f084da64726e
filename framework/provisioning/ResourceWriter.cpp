/*
 * Turns entry names into paths below root_ and writes files there. Write goes through Prepare,
 * which resolves the name and makes its folder, and then WriteWhole. A caller may also run the
 * last two steps separately, as ResourceUnpacker does to write from several threads.
 */
#include "framework/provisioning/ResourceWriter.h"

#include <span>
#include <stdexcept>
#include <system_error>

#include "engine/io/SafePath.h"

namespace fs = std::filesystem;

ResourceWriter::ResourceWriter(fs::path root) : root_(std::move(root)) {}

std::string ResourceWriter::Printable(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    // Control bytes become escapes, so a newline prints as \x0a; bytes from 0x80 up pass through,
    // which keeps UTF-8 names readable.
    if (u < 0x20 || u == 0x7f) {
      static const char* hex = "0123456789abcdef";
      out += "\\x";
      out += hex[u >> 4];
      out += hex[u & 15];
    } else {
      out += c;
    }
  }
  return out;
}

fs::path ResourceWriter::Resolve(std::string_view relativeName) const {
  if (auto joined = engine::SafeJoin(root_, relativeName)) return *std::move(joined);
  // Refused: say why.
  engine::SafeName safe = engine::NormaliseRelativeName(relativeName);
  throw std::runtime_error("refused resource path \"" + Printable(relativeName) + "\"" +
                           (safe.reason.empty() ? std::string() : ": " + safe.reason));
}

fs::path ResourceWriter::Prepare(std::string_view relativeName) {
  fs::path target = Resolve(relativeName);
  fs::path folder = target.parent_path();
  // A folder is remembered only after it was created, so a failure is tried again next time.
  // madeFolders_ has no lock, so calls must not overlap.
  if (!madeFolders_.contains(folder.native())) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) throw std::runtime_error("cannot create the folder " + folder.string() + ": " + ec.message());
    madeFolders_.insert(folder.native());
  }
  return target;
}

fs::path ResourceWriter::Write(std::string_view relativeName, const uint8_t* data, size_t size) {
  fs::path target = Prepare(relativeName);
  WriteWhole(target, data, size);
  return target;
}

// Touches no member state, and the folder must already exist.
void ResourceWriter::WriteWhole(const fs::path& file, const uint8_t* data, size_t size, engine::AtomicFile::Sync sync) {
  engine::AtomicFile::Write(file, std::span<const uint8_t>(data, size), sync);
}
