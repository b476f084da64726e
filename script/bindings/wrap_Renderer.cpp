// Renderers for scripts: what they draw with and where their lightmap is. Reading `material` or
// `materials` gives the renderer its own copies; `sharedMaterial(s)` are the assigned ones.
#include "engine/render/Renderer.h"

#include "engine/render/Material.h"
#include "script/ClassBuilder.h"

HOSTWERK_WRAP(engine::Renderer) {
  using engine::Renderer;
  cls.savedFieldsExcept({"sharedMaterials"})  // enabled, lightmapIndex, lightmapScaleOffset, sortingLayerName, sortingOrder
      .property("sharedMaterial", &Renderer::sharedMaterial, &Renderer::set_sharedMaterial)
      .property("sharedMaterials", &Renderer::sharedMaterials, &Renderer::set_sharedMaterials)
      .property("material", &Renderer::material, &Renderer::set_material)
      .property("materials", &Renderer::materials, &Renderer::set_materials);
}
