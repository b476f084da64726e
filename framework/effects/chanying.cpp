/*
 * Bakes poses of skinned meshes at intervals and fades each one in a routine of its own. jihuo
 * works out the number of snapshots and starts one shengcheng per renderer; that routine has
 * chuxian build a snapshot, passes its mesh filter to xiaosan, and waits before the next. xiaosan
 * holds the object and its mesh through SnapshotRelease, whose destructor removes both.
 */
#include "framework/effects/chanying.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SavedFields.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/math/Color.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "script/ClassBuilder.h"

HOSTWERK_COMPONENT(chanying, engine::Behaviour, engine::Field("meshs", &chanying::meshs),
                   engine::Field("material", &chanying::material), engine::Field("eulerAngle", &chanying::eulerAngle),
                   engine::Field("size", &chanying::size), engine::Field("xiaosanshij", &chanying::xiaosanshij),
                   engine::Field("shichang", &chanying::shichang), engine::Field("jiange", &chanying::jiange));

using namespace engine;

void chanying::jihuo() {
  // Written as a negation so that a NaN is refused as well.
  if (!(jiange > 0)) {
    Log::Warning("chanying on '" + gameObject()->name() + "': jiange is " + std::to_string(jiange) +
                 ", it must be above 0; no trail");
    return;
  }
  // Truncated towards zero, as a count of snapshots; a huge ratio stays a count.
  const float ratio = shichang / jiange;
  // The defaults 1 and 0.02 give 50 snapshots, and a ratio below 1 or NaN gives none. The upper
  // bound is tested first because converting a float too large for int is undefined.
  const int count = !(ratio >= 1) ? 0 : (ratio >= static_cast<float>(INT_MAX) ? INT_MAX : static_cast<int>(ratio));
  // A copy: a trail may change the list while it starts.
  const std::vector<Ref<SkinnedMeshRenderer>> sources = meshs;
  for (const Ref<SkinnedMeshRenderer>& source : sources) StartCoroutine(shengcheng(source, count));
}

Routine chanying::shengcheng(Ref<SkinnedMeshRenderer> zujian, int count) {
  for (int i = 0; i < count; ++i) {
    GameObject* s = chuxian(zujian.get());
    // Ends only this renderer's trail; those of the other entries go on.
    if (!s) co_return;
    StartCoroutine(xiaosan(s->GetComponent<MeshFilter>()));
    co_await WaitForSeconds{jiange};
  }
}

GameObject* chanying::chuxian(SkinnedMeshRenderer* zhujian) {
  if (!zhujian || !zhujian->sharedMesh()) {
    // Empty entries share the id 0, so together they cause one warning.
    const int32_t id = zhujian ? zhujian->GetInstanceID() : 0;
    if (std::find(warnedNoMesh_.begin(), warnedNoMesh_.end(), id) == warnedNoMesh_.end()) {
      warnedNoMesh_.push_back(id);
      Log::Warning("chanying on '" + gameObject()->name() + "': " +
                   (zhujian ? "the renderer on '" + zhujian->gameObject()->name() + "' has no mesh" : std::string("an empty entry of meshs")) +
                   "; no afterimage");
    }
    return nullptr;
  }
  // The world takes ownership of the mesh, so the plain pointer stays usable here; the fade
  // destroys the mesh later.
  Mesh* mesh = World::Instance().Keep(std::make_unique<Mesh>("yingzi"));
  GameObject* s = GameObject::Create("yingzi");
  MeshFilter* filter = s->AddComponent<MeshFilter>();
  zhujian->BakeMesh(*mesh);
  filter->set_sharedMesh(mesh);
  s->AddComponent<MeshRenderer>()->set_sharedMaterial(material.get());
  // The snapshot is placed by this object's parent if it has one, otherwise by the object itself.
  // It has no parent of its own, so `size` is its full scale and the model's scale is not read
  // here.
  Transform* anchor = transform()->parent() ? transform()->parent() : transform();
  Transform* t = s->transform();
  t->set_position(anchor->position());
  t->set_localEulerAngles(anchor->localEulerAngles() + eulerAngle);
  t->set_localScale(size);
  return s;
}

namespace {
// Destroys a snapshot and its mesh when the fade that owns them ends, however it ends: at the
// end of the fade, or when the routine is stopped with the component.
struct SnapshotRelease {
  // References rather than plain pointers, because other code may destroy either one first; only
  // what is left gets destroyed.
  Ref<GameObject> snapshot;
  Ref<Mesh> mesh;
  ~SnapshotRelease() {
    World& w = World::Instance();
    if (GameObject* go = snapshot.get()) w.Destroy(go);
    if (Mesh* m = mesh.get()) w.Destroy(m);
  }
};
}  // namespace

Routine chanying::xiaosan(Ref<MeshFilter> shuru) {
  MeshFilter* filter = shuru.get();
  if (!filter) co_return;
  // Lives in the routine's frame, so it also runs when the routine is stopped during a wait. It
  // stands before the mesh check so that an object without a mesh is still removed.
  SnapshotRelease release{filter->gameObject(), filter->sharedMesh()};
  Mesh* mesh = release.mesh.get();
  if (!mesh) co_return;
  std::vector<Color> colors(static_cast<size_t>(mesh->vertexCount()));
  float t = xiaosanshij;
  for (;;) {
    // Both are resolved again after each wait, since either may have been destroyed in the
    // meantime.
    filter = shuru.get();
    mesh = release.mesh.get();
    if (!filter || !mesh || !(t > 0)) co_return;  // faded, or taken away meanwhile
    // Time is taken off before the colour is computed, so the first frame is already below white:
    // a fade of 0.5 s with frames of 0.125 s gives 0.75, 0.5, 0.25 and 0, and the next pass ends
    // the routine.
    t -= Time::deltaTime();
    const float u = t / xiaosanshij;
    std::fill(colors.begin(), colors.end(), Color(u, u, u, 1));
    mesh->SetColors(colors);
    filter->set_sharedMesh(mesh);
    co_await WaitForEndOfFrame{};
  }
}

// Kept from the game's scripts; tests reach it through the test kit.
HOSTWERK_WRAP(chanying, script::TestOnly) { cls.savedFields(); }
