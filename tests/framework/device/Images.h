#pragma once
// Small image files for the device tests: real PNG and JPEG bytes of a patterned texture, and
// a PNG header that claims any size (an image whose pixels never come).
#include <cstdint>
#include <string>
#include <vector>

#include <stb_image_write.h>

#include "engine/io/Crc32.h"
#include "engine/render/Texture2D.h"

namespace devicetest {

inline engine::Texture2D Pattern(int w, int h) {
  engine::Texture2D t(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      t.SetPixel32(x, y, {static_cast<uint8_t>(x * 40), static_cast<uint8_t>(y * 60), static_cast<uint8_t>(200 - x * y), 255});
  return t;
}

inline std::string Png(const engine::Texture2D& t) {
  auto bytes = t.EncodeToPNG();
  return std::string(bytes.begin(), bytes.end());
}

inline std::string Jpeg(int w, int h) {
  std::vector<uint8_t> rgb(static_cast<size_t>(w * h * 3));
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>((i / 3 % static_cast<size_t>(w)) * 16);
  std::string out;
  stbi_write_jpg_to_func(
      [](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), static_cast<size_t>(size)); },
      &out, w, h, 3, rgb.data(), 90);
  return out;
}

// A PNG signature and header chunk for a w x h image, and nothing after.
inline std::string PngHeaderOnly(uint32_t w, uint32_t h) {
  auto be = [](std::string& s, uint32_t v) {
    for (int i = 3; i >= 0; --i) s += static_cast<char>((v >> (i * 8)) & 0xFF);
  };
  std::string chunk = "IHDR";
  be(chunk, w);
  be(chunk, h);
  chunk += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA
  engine::Crc32 crc;
  crc.Update(chunk.data(), chunk.size());
  std::string out = "\x89PNG\r\n\x1a\n";
  be(out, 13);
  out += chunk;
  be(out, crc.Value());
  return out;
}

}  // namespace devicetest
