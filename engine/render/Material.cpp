/*
 * Stores material properties in one map per value type, keyed by name, plus a set of enabled
 * keywords. Setters go through Put or Slot, which create an entry on first use; getters leave the
 * maps untouched and return a default for a missing name. Since the maps are separate, the same
 * name can hold a colour and a float at once.
 */
#include "engine/render/Material.h"

#include "engine/core/TypeRegistry.h"

namespace engine {

HOSTWERK_OBJECT(Material, Object);

namespace {
template <class M, class V>
V Get(const M& map, std::string_view name, V fallback) {
  auto it = map.find(name);
  return it == map.end() ? fallback : it->second;
}
// The maps' transparent comparison lets find take a string_view, so a std::string is built only
// when a new name is inserted.
template <class M, class V>
void Put(M& map, std::string_view name, const V& v) {
  auto it = map.find(name);
  if (it == map.end())
    map.emplace(std::string(name), v);
  else
    it->second = v;
}
}  // namespace

Material::Material(Shader* shader) : shader_(shader) {}

// The shader and render queue are copied here because CopyPropertiesFromMaterial leaves both
// alone. Textures are copied as handles, so both materials refer to the same texture objects.
Material::Material(const Material& other) : Object(other.name()), shader_(other.shader_) {
  CopyPropertiesFromMaterial(other);
  renderQueue_ = other.renderQueue_;
}

void Material::CopyPropertiesFromMaterial(const Material& other) {
  if (&other == this) return;
  colors_ = other.colors_;
  floats_ = other.floats_;
  vectors_ = other.vectors_;
  matrices_ = other.matrices_;
  textures_ = other.textures_;
  keywords_ = other.keywords_;
}

void Material::SetColor(std::string_view name, const Color& c) { Put(colors_, name, c); }
Color Material::GetColor(std::string_view name) const { return Get(colors_, name, Color::clear()); }
void Material::SetFloat(std::string_view name, float v) { Put(floats_, name, v); }
float Material::GetFloat(std::string_view name) const { return Get(floats_, name, 0.0f); }
void Material::SetVector(std::string_view name, const Vector4& v) { Put(vectors_, name, v); }
Vector4 Material::GetVector(std::string_view name) const { return Get(vectors_, name, Vector4()); }
void Material::SetMatrix(std::string_view name, const Matrix4x4& m) { Put(matrices_, name, m); }
Matrix4x4 Material::GetMatrix(std::string_view name) const { return Get(matrices_, name, Matrix4x4::identity()); }

// Texture, offset and scale share one slot, so they can be set in any order. Setting just an
// offset creates a slot with no texture and scale 1.
Material::TextureSlot& Material::Slot(std::string_view name) {
  auto it = textures_.find(name);
  if (it == textures_.end()) it = textures_.emplace(std::string(name), TextureSlot{}).first;
  return it->second;
}

void Material::SetTexture(std::string_view name, Texture* t) { Slot(name).texture = t; }
Texture* Material::GetTexture(std::string_view name) const {
  auto it = textures_.find(name);
  return it == textures_.end() ? nullptr : it->second.texture.get();
}
void Material::SetTextureOffset(std::string_view name, const Vector2& v) { Slot(name).offset = v; }
Vector2 Material::GetTextureOffset(std::string_view name) const {
  auto it = textures_.find(name);
  return it == textures_.end() ? Vector2{0, 0} : it->second.offset;
}
void Material::SetTextureScale(std::string_view name, const Vector2& v) { Slot(name).scale = v; }
Vector2 Material::GetTextureScale(std::string_view name) const {
  auto it = textures_.find(name);
  return it == textures_.end() ? Vector2{1, 1} : it->second.scale;
}

// A slot counts even when its texture is null, so a name stays held after SetTexture with null.
bool Material::HasProperty(std::string_view name) const {
  if (colors_.count(name) || floats_.count(name) || vectors_.count(name) || matrices_.count(name) || textures_.count(name))
    return true;
  Shader* s = shader();
  return s && s->DeclaresProperty(name);
}

// Names come out in the map's sorted order and include slots without a texture.
std::vector<std::string> Material::GetTexturePropertyNames() const {
  std::vector<std::string> out;
  for (auto& [n, slot] : textures_) out.push_back(n);
  return out;
}

void Material::DisableKeyword(std::string_view k) {
  // Erasing by iterator avoids building a std::string for the key, and a keyword that is not
  // enabled is ignored.
  auto it = keywords_.find(k);
  if (it != keywords_.end()) keywords_.erase(it);
}

}  // namespace engine
