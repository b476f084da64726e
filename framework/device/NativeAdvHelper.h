#pragma once
// Advert images kept on the device: saved under the address they came from, loaded back by
// the same address on a later run. Files live in "AdvTemp" below the persistent data folder,
// named by the MD5 digest of the address followed by the address's extension, and always hold
// PNG bytes whatever that extension says. Nothing expires them.
#include <string>

namespace engine {
class Texture2D;
}

class NativeAdvHelper {
 public:
  NativeAdvHelper() = default;

  // The cached image as a new texture (the world keeps it until Object.Destroy), or null: no
  // file, bytes that are no image, an image over kMaxSide on a side (refused from its header,
  // before decoding), or an address whose cache name is refused (with a warning).
  static engine::Texture2D* GetTextureFromLocal(const std::string& url);
  // Stores `tex` as PNG under the address's cache name, replacing any earlier file; an
  // interrupted save leaves the earlier file whole. Throws std::invalid_argument for an address
  // whose cache name is refused (nothing is written), std::runtime_error when the file cannot
  // be written.
  static void SaveTextureToLocal(const std::string& url, const engine::Texture2D& tex);

  static constexpr int kMaxSide = 4096;

 private:
  static inline const std::string CACHE_DIR = "AdvTemp";
  // "<persistent data>/AdvTemp/<md5 of url><extension>". The extension is the text from the
  // last "." of the part after the last "/" (a query after it belongs to it). Addresses are
  // outside input: throws std::invalid_argument when the extension holds "\", NUL or control
  // characters or the name runs past 255 bytes.
  static std::string GetCacheFileName(const std::string& url);
};
