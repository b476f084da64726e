// Materials for scripts: the shader, the main colour and texture, and any property by name.
#include "engine/render/Material.h"

#include <string_view>

#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "script/ClassBuilder.h"

// Gives scripts a material's shader, render queue, main colour and texture, and its other
// properties by name. Floats, colours, vectors, textures and texture offsets and scales each have
// a Get and Set pair, and HasProperty asks about a name.
HOSTWERK_WRAP(engine::Material) {
  using engine::Material;
  // The members are bound directly, so a property name goes on to the material unexamined; a
  // script unsure of a name can ask HasProperty first. All the properties here have a setter as
  // well as a getter.
  cls.property("shader", &Material::shader, &Material::set_shader)
      .property("color", &Material::color, &Material::set_color)
      .property("mainTexture", &Material::mainTexture, &Material::set_mainTexture)
      .property("mainTextureOffset", &Material::mainTextureOffset, &Material::set_mainTextureOffset)
      .property("mainTextureScale", &Material::mainTextureScale, &Material::set_mainTextureScale)
      .property("renderQueue", &Material::renderQueue, &Material::set_renderQueue)
      .method("GetFloat", &Material::GetFloat)
      .method("SetFloat", &Material::SetFloat)
      .method("GetColor", &Material::GetColor)
      .method("SetColor", &Material::SetColor)
      .method("GetVector", &Material::GetVector)
      .method("SetVector", &Material::SetVector)
      .method("GetTexture", &Material::GetTexture)
      .method("SetTexture", &Material::SetTexture)
      .method("GetTextureOffset", &Material::GetTextureOffset)
      .method("SetTextureOffset", &Material::SetTextureOffset)
      .method("GetTextureScale", &Material::GetTextureScale)
      .method("SetTextureScale", &Material::SetTextureScale)
      .method("HasProperty", &Material::HasProperty);
}
