#pragma once
// Leaves a trail of afterimages behind a bone-animated model. jihuo() starts, for each
// renderer of `meshs`, a trail that every `jiange` seconds for `shichang` seconds bakes the
// renderer's pose into a new top-level object "yingzi" (a mesh of its own, drawn with the
// shared `material`), placed where the model stands, and fades each one from nearly white to
// black over `xiaosanshij` seconds before destroying it together with its mesh. Snapshots
// stay where they were made.
//
// A `jiange` not above 0 makes no trail (a warning says why). When the trails stop because the
// component's object is deactivated or the component destroyed, the snapshots still fading go
// too. A renderer without mesh makes no snapshot, with one warning per renderer.
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/math/Vector3.h"

namespace engine {
class GameObject;
class Material;
class MeshFilter;
class SkinnedMeshRenderer;
}  // namespace engine

class chanying : public engine::Behaviour {
 public:
  chanying() { SetHooks(0); }  // routines only

  std::vector<engine::Ref<engine::SkinnedMeshRenderer>> meshs;
  engine::Ref<engine::Material> material;
  engine::Vector3 eulerAngle{0, 0, 0};
  engine::Vector3 size{1, 1, 1};
  float xiaosanshij = 0.5f;
  float shichang = 1;
  float jiange = 0.02f;

  // One trail per entry of `meshs`; again while trails run: more trails beside them.
  void jihuo();
  // A snapshot of `zhujian`'s pose now, or null when it has no mesh.
  engine::GameObject* chuxian(engine::SkinnedMeshRenderer* zhujian);

 private:
  engine::Routine shengcheng(engine::Ref<engine::SkinnedMeshRenderer> zujian, int count);
  engine::Routine xiaosan(engine::Ref<engine::MeshFilter> shuru);

  std::vector<int32_t> warnedNoMesh_;  // instance ids of renderers already warned about
};
