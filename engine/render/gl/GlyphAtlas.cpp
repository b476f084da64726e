/*
 * Rasterises TrueType glyphs with stb_truetype when they are first asked for and packs them in
 * rows into one RGBA image, remembering each by size and code point. Load must succeed before Get
 * yields anything; Get then answers repeats from its map and draws new glyphs at a pen that moves
 * right, then on to the next row. Nothing is evicted. Get raises a flag when pixels change and
 * TakeChanged reads and clears it, so the flag serves a single consumer.
 */
#include "engine/render/gl/GlyphAtlas.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace engine {

// stbtt_fontinfo keeps a pointer into bytes, so the two live together and bytes must not change
// once the font is initialised.
struct GlyphAtlas::Font {
  std::vector<unsigned char> bytes;
  stbtt_fontinfo info{};
  int ascent = 0, descent = 0, lineGap = 0;
};

// Colour is white from the start and Get writes only alpha, so filtering at a glyph's edge blends
// coverage, not colour.
GlyphAtlas::GlyphAtlas() : rgba_(static_cast<size_t>(kSide) * kSide * 4, 0) {
  for (size_t i = 0; i < rgba_.size(); i += 4) rgba_[i] = rgba_[i + 1] = rgba_[i + 2] = 255;
}
GlyphAtlas::~GlyphAtlas() = default;

bool GlyphAtlas::Load(const std::string& path, std::string& error) {
  auto font = std::make_unique<Font>();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "no font: cannot read " + path;
    return false;
  }
  font->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  const int offset = stbtt_GetFontOffsetForIndex(font->bytes.data(), 0);
  if (font->bytes.size() < 12 || offset < 0 || !stbtt_InitFont(&font->info, font->bytes.data(), offset)) {
    error = "no font: " + path + " is no TrueType font";
    return false;
  }
  stbtt_GetFontVMetrics(&font->info, &font->ascent, &font->descent, &font->lineGap);
  // Replaced only on success, so a failed Load leaves the former font in place.
  font_ = std::move(font);
  return true;
}

// The scale makes ascent minus descent equal `pixels`: font units 1500 and -500 at 20 pixels give
// 15 and -5.
float GlyphAtlas::Ascent(int pixels) const {
  return font_ ? static_cast<float>(font_->ascent) * stbtt_ScaleForPixelHeight(&font_->info, static_cast<float>(pixels)) : 0;
}

float GlyphAtlas::Descent(int pixels) const {
  return font_ ? static_cast<float>(font_->descent) * stbtt_ScaleForPixelHeight(&font_->info, static_cast<float>(pixels)) : 0;
}

const GlyphAtlas::Glyph* GlyphAtlas::Get(uint32_t codepoint, int pixels) {
  if (!font_ || pixels <= 0 || pixels > 256) return nullptr;
  const uint64_t key = (static_cast<uint64_t>(pixels) << 32) | codepoint;
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;
  const float scale = stbtt_ScaleForPixelHeight(&font_->info, static_cast<float>(pixels));
  const int index = stbtt_FindGlyphIndex(&font_->info, static_cast<int>(codepoint));
  int advance = 0, bearing = 0;
  stbtt_GetGlyphHMetrics(&font_->info, index, &advance, &bearing);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetGlyphBitmapBox(&font_->info, index, scale, scale, &x0, &y0, &x1, &y1);
  const int w = x1 - x0, h = y1 - y0;
  // The extra 1 keeps an empty texel between neighbours. At penX_ 1000 a glyph 30 wide needs 1031
  // > 1024, so it opens a new row above the tallest glyph of this one.
  if (penX_ + w + 1 > kSide) {
    penX_ = 1;
    penY_ += rowHeight_ + 1;
    rowHeight_ = 0;
  }
  if (penY_ + h + 1 > kSide) return nullptr;
  Glyph g;
  g.advance = static_cast<float>(advance) * scale;
  if (w > 0 && h > 0) {
    std::vector<unsigned char> bitmap(static_cast<size_t>(w) * static_cast<size_t>(h));
    stbtt_MakeGlyphBitmap(&font_->info, bitmap.data(), w, h, w, scale, scale, index);
    // The bitmap's rows run down; the atlas's run up like the engine's textures.
    for (int row = 0; row < h; ++row)
      for (int col = 0; col < w; ++col) {
        const size_t at = (static_cast<size_t>(penY_ + h - 1 - row) * kSide + static_cast<size_t>(penX_ + col)) * 4;
        rgba_[at + 3] = bitmap[static_cast<size_t>(row) * static_cast<size_t>(w) + static_cast<size_t>(col)];
      }
    g.x0 = static_cast<float>(x0);
    g.x1 = static_cast<float>(x1);
    // stb's box has y down from the baseline, so the ends swap as they are negated: y0 = -12, y1 =
    // 3 become -3 and 12.
    g.y0 = static_cast<float>(-y1);
    g.y1 = static_cast<float>(-y0);
    const float side = kSide;
    g.u0 = static_cast<float>(penX_) / side;
    g.u1 = static_cast<float>(penX_ + w) / side;
    g.v0 = static_cast<float>(penY_) / side;
    g.v1 = static_cast<float>(penY_ + h) / side;
    penX_ += w + 1;
    rowHeight_ = std::max(rowHeight_, h);
    changed_ = true;
  }
  // Map nodes do not move, so pointers handed out earlier stay valid as glyphs are added.
  return &glyphs_.emplace(key, g).first->second;
}

bool GlyphAtlas::TakeChanged() {
  const bool c = changed_;
  changed_ = false;
  return c;
}

// Needs at < text.size(). A broken sequence leaves `at` on the byte that broke it, which the next
// call reads as a lead.
uint32_t GlyphAtlas::NextCodepoint(std::string_view text, size_t& at) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(at++);
  if (lead < 0x80) return lead;
  const int extra = lead >= 0xF8 ? -1 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : -1;
  if (extra < 0) return 0xFFFD;
  // The mask keeps the lead's payload bits: E4 B8 AD gives 4, then 0x138, then 0x4E2D.
  uint32_t cp = lead & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) {
    if (at >= text.size() || (byte(at) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (byte(at++) & 0x3F);
  }
  return cp;
}

}  // namespace engine
