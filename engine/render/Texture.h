/*
 * Leaves the size to subclasses, which write the protected fields, while callers can change the
 * sampling settings at any time.
 */
#pragma once
// Base of the engine's textures: size and sampling state.
#include "engine/core/Object.h"

namespace engine {

enum class TextureWrapMode { Repeat = 0, Clamp = 1, Mirror = 2 };
enum class FilterMode { Point = 0, Bilinear = 1, Trilinear = 2 };

class Texture : public Object {
 public:
  explicit Texture(std::string name = {}) : Object(std::move(name)) {}

  // Virtual, so a subclass can report a size other than the stored one.
  virtual int width() const { return width_; }
  virtual int height() const { return height_; }
  TextureWrapMode wrapMode() const { return wrapMode_; }
  void set_wrapMode(TextureWrapMode m) { wrapMode_ = m; }
  FilterMode filterMode() const { return filterMode_; }
  void set_filterMode(FilterMode m) { filterMode_ = m; }
  int anisoLevel() const { return anisoLevel_; }
  void set_anisoLevel(int a) { anisoLevel_ = a; }

 protected:
  // Both stay 0 until a subclass sets them.
  int width_ = 0;
  int height_ = 0;

 private:
  TextureWrapMode wrapMode_ = TextureWrapMode::Repeat;
  FilterMode filterMode_ = FilterMode::Bilinear;
  int anisoLevel_ = 1;
};

}  // namespace engine
