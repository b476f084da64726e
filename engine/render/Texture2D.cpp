/*
 * Holds a texture as a flat array of RGBA pixels, bottom row first, and converts it from and to
 * image files with the stb libraries. Loading, resizing and the setters keep the array at width
 * times height entries, which the pixel lookups rely on. A change that succeeds raises the
 * revision count; a refused one leaves it alone.
 */
#include "engine/render/Texture2D.h"

#include <algorithm>
#include <cstring>

// The one translation unit that holds the image codecs.
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
// An image with a longer side fails to decode, so LoadImage reports an error instead of allocating
// for it.
#define STBI_MAX_DIMENSIONS 16384  // Texture2D::kMaxSide
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "engine/core/TypeRegistry.h"

namespace engine {

HOSTWERK_OBJECT(Texture2D, Texture);

// LoadImage and EncodeToPNG treat the array as 4 bytes per pixel, so padding would shift the
// channels.
static_assert(sizeof(Color32) == 4, "pixels are copied as RGBA bytes");

namespace {
// Adding 0.5 rounds to the nearest step: 0.5 becomes 127.5 + 0.5 = 128. The clamp comes first
// because converting an out-of-range float to an integer is undefined.
uint8_t ToByte(float v) {
  v = std::clamp(v, 0.0f, 1.0f);
  return static_cast<uint8_t>(v * 255.0f + 0.5f);
}
}  // namespace

Texture2D::Texture2D(int width, int height) { Resize(width, height); }

// The revision count and the last error are not taken over from the other texture.
Texture2D::Texture2D(const Texture2D& other) : Texture(other.name()), pixels_(other.pixels_) {
  width_ = other.width_;
  height_ = other.height_;
  set_wrapMode(other.wrapMode());
  set_filterMode(other.filterMode());
  set_anisoLevel(other.anisoLevel());
}

// Wipes the pixels to transparent black even when the size stays the same. Widening each side
// before multiplying avoids int overflow.
void Texture2D::Resize(int width, int height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), Color32{0, 0, 0, 0});
  ++revision_;
}

bool Texture2D::LoadImage(std::span<const uint8_t> bytes) {
  lastError_.clear();
  // The decoder takes the length as an int, so a larger buffer must be refused before the cast.
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) {
    lastError_ = "no image data";
    return false;
  }
  int w = 0, h = 0, comp = 0;
  stbi_set_flip_vertically_on_load_thread(1);  // image rows run top down, texture rows bottom up
  // The final 4 asks for RGBA whatever the file holds, so the buffer is w * h * 4 bytes; comp only
  // receives the file's own channel count.
  uint8_t* data = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &comp, 4);
  // On failure the old size, pixels and revision are still in place.
  if (!data) {
    lastError_ = stbi_failure_reason() ? stbi_failure_reason() : "cannot decode the image";
    return false;
  }
  width_ = w;
  height_ = h;
  pixels_.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  std::memcpy(pixels_.data(), data, pixels_.size() * 4);
  stbi_image_free(data);
  ++revision_;
  return true;
}

bool Texture2D::ImageSize(std::span<const uint8_t> bytes, int& width, int& height) {
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) return false;
  int comp = 0;
  // Reads only the header, without decoding pixels.
  return stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &comp) == 1;
}

// An empty result means that the texture has no pixels or that encoding failed.
std::vector<uint8_t> Texture2D::EncodeToPNG() const {
  std::vector<uint8_t> out;
  if (width_ == 0 || height_ == 0) return out;
  auto sink = [](void* ctx, void* data, int size) {
    auto* v = static_cast<std::vector<uint8_t>*>(ctx);
    auto* p = static_cast<const uint8_t*>(data);
    v->insert(v->end(), p, p + size);
  };
  // The file's rows run top down, the texture's bottom up.
  const size_t stride = static_cast<size_t>(width_) * 4;
  // Rows are copied in reverse: with height 3, row 0 goes to row 2 and row 1 stays.
  std::vector<uint8_t> rows(stride * static_cast<size_t>(height_));
  const auto* src = reinterpret_cast<const uint8_t*>(pixels_.data());
  for (int y = 0; y < height_; ++y)
    std::memcpy(rows.data() + static_cast<size_t>(height_ - 1 - y) * stride, src + static_cast<size_t>(y) * stride, stride);
  if (!stbi_write_png_to_func(sink, &out, width_, height_, 4, rows.data(), static_cast<int>(stride))) out.clear();
  return out;
}

// Coordinates outside the texture read the nearest edge pixel. The empty case must return first,
// since clamping to an upper bound of -1 is undefined.
Color32 Texture2D::GetPixel32(int x, int y) const {
  if (pixels_.empty()) return {0, 0, 0, 0};
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
}

Color Texture2D::GetPixel(int x, int y) const {
  Color32 c = GetPixel32(x, y);
  return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

// Unlike a read, a write outside the texture is dropped, not moved to the edge.
void Texture2D::SetPixel32(int x, int y, Color32 c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] = c;
  ++revision_;
}

void Texture2D::SetPixel(int x, int y, const Color& c) { SetPixel32(x, y, {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}); }

// The list must match the current pixel count exactly, otherwise nothing changes. The whole
// replacement counts as one revision.
void Texture2D::SetPixels32(std::vector<Color32> pixels) {
  if (pixels.size() != pixels_.size()) return;
  pixels_ = std::move(pixels);
  ++revision_;
}

}  // namespace engine
