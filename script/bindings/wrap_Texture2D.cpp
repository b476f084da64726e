// 2D textures for scripts. A texture a script makes (Texture2D.New, UrlFetch.texture) belongs
// to the world until Object.Destroy, as the engine keeps every object made at run time.
#include "engine/render/Texture2D.h"

#include <memory>
#include <vector>

#include "engine/core/World.h"
#include "engine/math/Color.h"
#include "script/ClassBuilder.h"

namespace {
using engine::Texture2D;
}  // namespace

HOSTWERK_WRAP(engine::Texture2D) {
  cls.method("New", [](int width, int height) {
       return engine::World::Instance().Keep(std::make_unique<Texture2D>(width, height));
     })
      .method("LoadImage", [](Texture2D& t, const std::vector<uint8_t>& bytes) { return t.LoadImage(bytes); })
      .method("EncodeToPNG", &Texture2D::EncodeToPNG)
      .method("GetPixel", &Texture2D::GetPixel)
      .method("SetPixel", &Texture2D::SetPixel)
      .method("Apply", &Texture2D::Apply);
}
