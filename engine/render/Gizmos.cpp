/*
 * Forwards drawing calls to one installed sink and drops them when there is none. DrawScene walks
 * the loaded scenes and lets each drawer call back into the draw methods.
 */
#include "engine/render/Gizmos.h"

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"

namespace engine {

namespace {
// This is a plain pointer, so the sink must be removed with SetSink(nullptr) before it is
// destroyed.
GizmoSink* g_sink = nullptr;
const ProcessState::Reset kProcessReset(ProcessState::kSettings, [] { g_sink = nullptr; });
}  // namespace

void Gizmos::SetSink(GizmoSink* sink) { g_sink = sink; }
GizmoSink* Gizmos::sink() { return g_sink; }

void Gizmos::DrawPolyline(const Color& color, const std::vector<Vector3>& points) {
  if (g_sink) g_sink->Polyline(color, points);
}

void Gizmos::DrawIcon(const Vector3& position, std::string_view name) {
  if (g_sink) g_sink->Icon(position, name);
}

void Gizmos::DrawScene() {
  if (!g_sink) return;
  std::vector<Scene*> scenes = SceneManager::loadedScenes();
  if (Scene* keep = SceneManager::DontDestroyOnLoadScene()) scenes.push_back(keep);
  for (Scene* s : scenes) {
    if (!s) continue;
    // Iterating over a copy keeps the loop valid if a drawer adds or removes root objects.
    const std::vector<GameObject*> roots = s->roots();
    for (GameObject* root : roots)
      for (GizmoDrawer* d : root->GetComponentsInChildren<GizmoDrawer>()) d->OnDrawGizmos();
  }
}

}  // namespace engine
