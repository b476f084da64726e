#include "engine/render/SkinnedMeshRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/SavedFields.h"

namespace engine {

HOSTWERK_COMPONENT(SkinnedMeshRenderer, Renderer,
                   Field<SkinnedMeshRenderer>("sharedMesh", &SkinnedMeshRenderer::sharedMesh, &SkinnedMeshRenderer::set_sharedMesh),
                   Field<SkinnedMeshRenderer>("rootBone", &SkinnedMeshRenderer::rootBone, &SkinnedMeshRenderer::set_rootBone),
                   Field<SkinnedMeshRenderer>("bones", &SkinnedMeshRenderer::bones, &SkinnedMeshRenderer::set_bones));

std::vector<Transform*> SkinnedMeshRenderer::bones() const {
  std::vector<Transform*> out;
  out.reserve(bones_.size());
  for (auto& b : bones_) out.push_back(b.get());
  return out;
}

void SkinnedMeshRenderer::set_bones(const std::vector<Transform*>& bones) { bones_.assign(bones.begin(), bones.end()); }

}  // namespace engine
