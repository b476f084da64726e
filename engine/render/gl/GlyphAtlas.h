#pragma once
// The glyphs a drawing backend has drawn so far, rasterised from one TrueType font (a .ttf,
// or the first font of a .ttc) into one square atlas of alpha values, as they are first asked for.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class GlyphAtlas {
 public:
  static constexpr int kSide = 1024;
  // Where the font is looked for unless a path is given: Debian's fonts-wqy-microhei, which
  // covers the Chinese texts as well as Latin ones.
  static constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

  GlyphAtlas();
  ~GlyphAtlas();
  // false, with `error` naming the file and what is wrong, when the font cannot be used.
  bool Load(const std::string& path, std::string& error);

  struct Glyph {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the bitmap's box from the pen on the baseline, y up
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // its place in the atlas
    float advance = 0;
  };
  // The glyph of `codepoint` at `pixels` high; null when the atlas is full.
  const Glyph* Get(uint32_t codepoint, int pixels);
  // The font's ascent and descent (negative) at `pixels` high.
  float Ascent(int pixels) const;
  float Descent(int pixels) const;

  // The atlas as RGBA (white, the glyph's coverage in alpha), row 0 at v = 0.
  const std::vector<uint8_t>& rgba() const { return rgba_; }
  // Whether glyphs were added since the last call.
  bool TakeChanged();

  // The next code point of UTF-8 text at `at` (moved past it); U+FFFD for a broken sequence.
  static uint32_t NextCodepoint(std::string_view text, size_t& at);

 private:
  struct Font;
  std::unique_ptr<Font> font_;
  std::vector<uint8_t> rgba_;
  std::map<uint64_t, Glyph> glyphs_;
  int penX_ = 1, penY_ = 1, rowHeight_ = 0;
  bool changed_ = false;
};

}  // namespace engine
