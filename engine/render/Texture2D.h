#pragma once
// A 2D texture kept in memory as 8-bit RGBA pixels, row 0 at the bottom (as texture
// coordinates run). Decodes PNG and JPEG, encodes PNG.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/render/Texture.h"

namespace engine {

struct Color32 {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Color32&) const = default;
};

class Texture2D : public Texture {
 public:
  // A texture of the given size, every pixel transparent black. Negative sizes count as 0.
  Texture2D(int width, int height);
  // Copies size, pixels and sampling state.
  Texture2D(const Texture2D& other);

  // Decodes a PNG or JPEG image and takes its size and pixels. false (texture unchanged) when
  // the bytes are no image we can read.
  bool LoadImage(std::span<const uint8_t> bytes);
  // Reads only the header of a PNG or JPEG image: its size, or false when the bytes are no
  // image we can read or a side is over kMaxSide. Lets a caller refuse a large image before
  // anything is allocated.
  static bool ImageSize(std::span<const uint8_t> bytes, int& width, int& height);
  // The largest side LoadImage (and ImageSize) accepts.
  static constexpr int kMaxSide = 16384;
  // The pixels as a PNG file.
  std::vector<uint8_t> EncodeToPNG() const;

  Color32 GetPixel32(int x, int y) const;  // clamped to the edges
  Color GetPixel(int x, int y) const;
  void SetPixel(int x, int y, const Color& c);  // outside: ignored
  void SetPixel32(int x, int y, Color32 c);
  const std::vector<Color32>& GetPixels32() const { return pixels_; }
  void SetPixels32(std::vector<Color32> pixels);  // must hold width*height pixels
  // New size; the pixels are cleared.
  void Resize(int width, int height);
  // Uploads pending pixel changes; the headless engine keeps nothing on a GPU.
  void Apply() {}
  // Counts pixel changes, so that a drawing backend uploads a texture again only when it changed.
  uint64_t revision() const { return revision_; }

  // The last decode error, for messages.
  const std::string& lastError() const { return lastError_; }

 private:
  std::vector<Color32> pixels_;
  std::string lastError_;
  uint64_t revision_ = 0;
};

}  // namespace engine
