#pragma once
// A material: a shader and the values of its properties (colours, floats, vectors, matrices,
// and textures with their offset and scale). `new Material(other)` copies shader and values.
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector4.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

namespace engine {

class Material : public Object {
 public:
  explicit Material(Shader* shader);
  Material(const Material& other);

  Shader* shader() const { return shader_.get(); }
  void set_shader(Shader* s) { shader_ = s; }

  // The main colour ("_Color") and texture ("_MainTex").
  Color color() const { return GetColor("_Color"); }
  void set_color(const Color& c) { SetColor("_Color", c); }
  Texture* mainTexture() const { return GetTexture("_MainTex"); }
  void set_mainTexture(Texture* t) { SetTexture("_MainTex", t); }
  Vector2 mainTextureOffset() const { return GetTextureOffset("_MainTex"); }
  void set_mainTextureOffset(const Vector2& v) { SetTextureOffset("_MainTex", v); }
  Vector2 mainTextureScale() const { return GetTextureScale("_MainTex"); }
  void set_mainTextureScale(const Vector2& v) { SetTextureScale("_MainTex", v); }

  // A value the material does not hold reads as zero (clear colour, no texture, offset 0,
  // scale 1, identity matrix).
  void SetColor(std::string_view name, const Color& c);
  Color GetColor(std::string_view name) const;
  void SetFloat(std::string_view name, float v);
  float GetFloat(std::string_view name) const;
  void SetInt(std::string_view name, int v) { SetFloat(name, static_cast<float>(v)); }
  int GetInt(std::string_view name) const { return static_cast<int>(GetFloat(name)); }
  void SetVector(std::string_view name, const Vector4& v);
  Vector4 GetVector(std::string_view name) const;
  void SetMatrix(std::string_view name, const Matrix4x4& m);
  Matrix4x4 GetMatrix(std::string_view name) const;
  void SetTexture(std::string_view name, Texture* t);
  Texture* GetTexture(std::string_view name) const;
  void SetTextureOffset(std::string_view name, const Vector2& v);
  Vector2 GetTextureOffset(std::string_view name) const;
  void SetTextureScale(std::string_view name, const Vector2& v);
  Vector2 GetTextureScale(std::string_view name) const;
  // Held by the material or declared by its shader.
  bool HasProperty(std::string_view name) const;
  std::vector<std::string> GetTexturePropertyNames() const;

  int renderQueue() const { return renderQueue_; }
  void set_renderQueue(int q) { renderQueue_ = q; }
  void EnableKeyword(std::string_view k) { keywords_.emplace(k); }
  void DisableKeyword(std::string_view k);
  bool IsKeywordEnabled(std::string_view k) const { return keywords_.find(k) != keywords_.end(); }
  std::vector<std::string> shaderKeywords() const { return {keywords_.begin(), keywords_.end()}; }

  // Takes every property value of `other`; the shader stays.
  void CopyPropertiesFromMaterial(const Material& other);

  struct TextureSlot {
    Ref<Texture> texture;
    Vector2 offset{0, 0};
    Vector2 scale{1, 1};
  };
  const std::map<std::string, Color, std::less<>>& colors() const { return colors_; }
  const std::map<std::string, float, std::less<>>& floats() const { return floats_; }
  const std::map<std::string, Vector4, std::less<>>& vectors() const { return vectors_; }
  const std::map<std::string, Matrix4x4, std::less<>>& matrices() const { return matrices_; }
  const std::map<std::string, TextureSlot, std::less<>>& textures() const { return textures_; }

 private:
  TextureSlot& Slot(std::string_view name);

  Ref<Shader> shader_;
  std::map<std::string, Color, std::less<>> colors_;
  std::map<std::string, float, std::less<>> floats_;
  std::map<std::string, Vector4, std::less<>> vectors_;
  std::map<std::string, Matrix4x4, std::less<>> matrices_;
  std::map<std::string, TextureSlot, std::less<>> textures_;
  std::set<std::string, std::less<>> keywords_;
  int renderQueue_ = -1;  // -1: the shader's own queue
};

}  // namespace engine
