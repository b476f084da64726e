// Render textures for scripts: made with a size and depth bits, read back (width and height
// come from Texture).
#include "engine/render/RenderTexture.h"

#include <memory>

#include "engine/core/World.h"
#include "script/ClassBuilder.h"

HOSTWERK_WRAP(engine::RenderTexture) {
  using engine::RenderTexture;
  cls.method("New",
             [](int width, int height, int depth) {
               return engine::World::Instance().Keep(std::make_unique<RenderTexture>(width, height, depth));
             })
      .property("depth", &RenderTexture::depth)
      .method("Create", &RenderTexture::Create)
      .method("IsCreated", &RenderTexture::IsCreated)
      .method("Release", &RenderTexture::Release);
}
