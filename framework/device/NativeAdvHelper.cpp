/*
 * Maps an image address to a file in the cache folder, then saves a texture there or loads it
 * back. Both directions take the path from GetCacheFileName, so a save and a later load of one
 * address meet at the same file. A refused address gives a warning and null on loading but an
 * exception on saving. Loading checks the name, the file and the image's dimensions before it
 * decodes, then hands the texture to the world.
 */
#include "framework/device/NativeAdvHelper.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/io/AtomicFile.h"
#include "engine/crypto/Md5.h"
#include "engine/render/Texture2D.h"
#include "script/ClassBuilder.h"

HOSTWERK_BIND(NativeAdvHelper) {
  cls.constructor<>()
      .method("GetTextureFromLocal", &NativeAdvHelper::GetTextureFromLocal)
      .method("SaveTextureToLocal", &NativeAdvHelper::SaveTextureToLocal);
}

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxName = 255;

// What a cache name may not hold: the rest is kept as devices already have it.
const char* RefusedCharacter(const std::string& ext) {
  // Tested as unsigned char, so the bytes of UTF-8 text above 0x7f do not turn negative and count
  // as control characters.
  for (unsigned char c : ext) {
    if (c == '\\') return "a \"\\\"";
    if (c == 0) return "a NUL byte";
    if (c < 0x20 || c == 0x7f) return "a control character";
  }
  return nullptr;
}

// Reads a whole file; throws std::runtime_error naming it.
std::vector<uint8_t> ReadAll(const std::string& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot read " + file + ": " + std::strerror(errno));
  std::vector<uint8_t> bytes;
  // The reported size only reserves memory. The loop below reads to the end of the file, so a
  // wrong or unavailable size does no more than cost extra allocations.
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > 0) bytes.reserve(static_cast<size_t>(st.st_size));
  uint8_t chunk[64 * 1024];
  while (true) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    // A read interrupted by a signal has failed without an error in the file, so it is tried
    // again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Kept before the close, which may overwrite errno.
      const int err = errno;
      ::close(fd);
      throw std::runtime_error("cannot read " + file + ": " + std::strerror(err));
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  ::close(fd);
  return bytes;
}

}  // namespace

std::string NativeAdvHelper::GetCacheFileName(const std::string& url) {
  // "ads/pic.png?v=2" gives the extension ".png?v=2". "ads.d/pic" gives none, because the dot is
  // looked for only after the last slash.
  const size_t slash = url.rfind('/');
  const std::string last = slash == std::string::npos ? url : url.substr(slash + 1);
  const size_t dot = last.rfind('.');
  const std::string ext = dot == std::string::npos ? std::string() : last.substr(dot);
  if (const char* what = RefusedCharacter(ext))
    throw std::invalid_argument("NativeAdvHelper: refused the cache name of an address whose extension holds " +
                                std::string(what));
  // The digest covers the whole address, so addresses that end in the same file name still get
  // different cache names.
  const std::string name = engine::Md5::OfText(url) + ext;
  if (name.size() > kMaxName)
    throw std::invalid_argument("NativeAdvHelper: refused the cache name of an address whose extension makes it longer than " +
                                std::to_string(kMaxName) + " bytes");
  const fs::path dir = fs::path(engine::Application::persistentDataPath()) / CACHE_DIR;
  const std::string file = engine::Application::persistentDataPath() + "/" + CACHE_DIR + "/" + name;
  // Directly in the cache folder, whatever the name holds.
  if (fs::path(file).parent_path() != dir || fs::path(file).filename() != name)
    throw std::invalid_argument("NativeAdvHelper: refused a cache name outside " + CACHE_DIR);
  return file;
}

engine::Texture2D* NativeAdvHelper::GetTextureFromLocal(const std::string& url) {
  std::string file;
  try {
    file = GetCacheFileName(url);
  } catch (const std::invalid_argument& e) {
    engine::Log::Warning(e.what());
    return nullptr;
  }
  std::error_code ec;
  // With the error code a missing or unreachable file comes back as false instead of an exception.
  if (!fs::is_regular_file(file, ec)) return nullptr;
  const std::vector<uint8_t> bytes = ReadAll(file);
  int width = 0, height = 0;
  if (!engine::Texture2D::ImageSize(bytes, width, height)) return nullptr;
  // A side of exactly 4096 is accepted and 4097 is refused. This has to stay ahead of LoadImage,
  // so that an oversized picture is never decoded.
  if (width > kMaxSide || height > kMaxSide) {
    engine::Log::Warning("NativeAdvHelper: a cached image of " + std::to_string(width) + " x " + std::to_string(height) +
                         " is larger than " + std::to_string(kMaxSide) + " x " + std::to_string(kMaxSide) + "; not loaded");
    return nullptr;
  }
  // Held by the unique_ptr until decoding succeeds, so a failed load frees the texture. Keep then
  // takes ownership and the caller gets a plain pointer.
  auto tex = std::make_unique<engine::Texture2D>(64, 64);
  if (!tex->LoadImage(bytes)) return nullptr;
  return engine::World::Instance().Keep(std::move(tex));
}

void NativeAdvHelper::SaveTextureToLocal(const std::string& url, const engine::Texture2D& tex) {
  // Comes first, so a refused address throws before a folder is created.
  const fs::path file = GetCacheFileName(url);
  fs::create_directories(file.parent_path());
  const std::vector<uint8_t> png = tex.EncodeToPNG();
  // Tested ahead of the write, so an encoding without data cannot replace an earlier image.
  if (png.empty()) throw std::runtime_error("NativeAdvHelper: cannot save an empty texture");
  engine::AtomicFile::Write(file, png, engine::AtomicFile::Sync::Data);
}
