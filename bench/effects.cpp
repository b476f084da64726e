// An afterimage trail on a 10,000-vertex skinned mesh at 0.02 s frames (a snapshot baked every
// frame, about 25 fading at a time, a bone turning all along), whole frames of the player with
// the null renderer, against a plain loop that does the same skinning and colour writes on
// flat arrays, in the same run; and the heap allocations of a frame of the trail, counted by
// this program's own operator new. Each line: "name: ours X, limit Y, ratio Z (target <= T)".
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "framework/effects/chanying.h"

#include "bench/CountedAllocations.h"

namespace {
using namespace engine;
using Clock = std::chrono::steady_clock;

constexpr int kVertices = 10000;
constexpr int kBones = 16;
constexpr float kFrame = 0.02f;
constexpr int kLive = 25;  // snapshots fading at once: 0.5 s of fade at one per 0.02 s
constexpr int kRounds = 7;
constexpr int kFramesPerRound = 50;

double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// A strip of vertices along y, each on the two bones nearest to it.
std::unique_ptr<Mesh> MakeMesh() {
  auto mesh = std::make_unique<Mesh>("body");
  std::vector<Vector3> v;
  std::vector<BoneWeight> w;
  for (int i = 0; i < kVertices; ++i) {
    const float y = static_cast<float>(i) / kVertices * kBones;
    v.push_back({static_cast<float>(i % 7) * 0.1f, y, 0});
    BoneWeight b;
    b.boneIndex[0] = std::min(static_cast<int>(y), kBones - 1);
    b.boneIndex[1] = std::min(b.boneIndex[0] + 1, kBones - 1);
    b.weight[0] = 1 - (y - static_cast<float>(static_cast<int>(y)));
    b.weight[1] = 1 - b.weight[0];
    w.push_back(b);
  }
  std::vector<int> t;
  for (int i = 0; i + 2 < kVertices; i += 3) t.insert(t.end(), {i, i + 1, i + 2});
  mesh->set_vertices(std::move(v));
  mesh->set_triangles(std::move(t));
  std::vector<Matrix4x4> poses;
  for (int b = 0; b < kBones; ++b) poses.push_back(Matrix4x4::TRS({0, static_cast<float>(b), 0}, Quaternion::identity(), {1, 1, 1}).inverse());
  mesh->set_bindposes(std::move(poses));
  mesh->set_boneWeights(std::move(w));
  return mesh;
}

struct Model {
  SkinnedMeshRenderer* skin;
  std::vector<Transform*> bones;
  chanying* trail;
};

Model MakeModel(Mesh* mesh, Material* material) {
  World::Instance().Reset();
  GameObject::Create("Camera")->AddComponent<Camera>();
  GameObject* root = GameObject::Create("Hero");
  Model m;
  for (int b = 0; b < kBones; ++b) {
    Transform* t = GameObject::Create("Bone")->transform();
    t->SetParent(root->transform(), false);
    t->set_localPosition({0, static_cast<float>(b), 0});
    m.bones.push_back(t);
  }
  m.skin = root->AddComponent<SkinnedMeshRenderer>();
  m.skin->set_sharedMesh(mesh);
  m.skin->set_bones(m.bones);
  GameObject* child = GameObject::Create("Trail");
  child->transform()->SetParent(root->transform(), false);
  m.trail = child->AddComponent<chanying>();
  m.trail->meshs = {m.skin};
  m.trail->material = material;
  m.trail->shichang = 1e6f;  // runs through the whole benchmark
  return m;
}

void Turn(const std::vector<Transform*>& bones, int frame) {
  bones[kBones / 2]->set_localEulerAngles({0, 0, static_cast<float>(frame % 90)});
}

// The same work on flat arrays: per frame one pose skinned into a new vertex array, and the
// colours of every live snapshot written and handed to its store.
struct PlainSnapshot {
  std::vector<Vector3> vertices;
  std::vector<Color> colors;   // the fade's array
  std::vector<Color> stored;   // the mesh's copy
  float t = 0;
};

void PlainFrame(const Mesh& mesh, const std::vector<Transform*>& bones, std::vector<PlainSnapshot>& live, size_t& next,
                std::vector<Matrix4x4>& skin) {
  const Matrix4x4 toLocal = bones[0]->parent()->worldToLocalMatrix();
  for (int b = 0; b < kBones; ++b)
    skin[static_cast<size_t>(b)] = toLocal * bones[static_cast<size_t>(b)]->localToWorldMatrix() * mesh.bindposes()[static_cast<size_t>(b)];
  PlainSnapshot& s = live[next];
  next = (next + 1) % live.size();
  std::vector<Vector3> v(mesh.vertices().size());
  const auto& from = mesh.vertices();
  const auto& weights = mesh.boneWeights();
  for (size_t i = 0; i < from.size(); ++i) {
    Vector3 p{0, 0, 0};
    float sum = 0;
    for (int k = 0; k < 4; ++k) {
      if (!(weights[i].weight[k] > 0)) continue;
      p += skin[static_cast<size_t>(weights[i].boneIndex[k])].MultiplyPoint3x4(from[i]) * weights[i].weight[k];
      sum += weights[i].weight[k];
    }
    v[i] = p / sum;
  }
  s.vertices = std::move(v);
  s.colors.assign(from.size(), Color());
  s.t = 0.5f;
  for (PlainSnapshot& f : live) {
    if (f.colors.empty()) continue;
    f.t -= kFrame;
    const float u = f.t / 0.5f;
    std::fill(f.colors.begin(), f.colors.end(), Color(u, u, u, 1));
    f.stored.assign(f.colors.begin(), f.colors.end());
  }
}
}  // namespace

int main() {
  Log::AddSink([](LogLevel level, std::string_view text) {
    if (level != LogLevel::Info) std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level), static_cast<int>(text.size()), text.data());
  });
  std::unique_ptr<Mesh> mesh = MakeMesh();
  Material material(nullptr);
  Model model = MakeModel(mesh.get(), &material);
  model.trail->jihuo();
  int frame = 0;
  for (; frame < 60; ++frame) {  // until the trail is at its steady size
    Turn(model.bones, frame);
    Player::Step(kFrame);
  }
  int live = 0;
  for (Renderer* r : Renderer::all())
    if (!r->destroyed() && r->gameObject()->name() == "yingzi") ++live;

  std::vector<PlainSnapshot> plain(kLive);
  std::vector<Matrix4x4> skin(kBones);
  size_t next = 0;
  for (int i = 0; i < kLive * 2; ++i) PlainFrame(*mesh, model.bones, plain, next, skin);

  double bestOurs = 1e30, bestPlain = 1e30;
  uint64_t allocations = 0;
  for (int round = 0; round < kRounds; ++round) {
    const uint64_t a0 = gAllocations.load();
    auto t0 = Clock::now();
    for (int i = 0; i < kFramesPerRound; ++i, ++frame) {
      Turn(model.bones, frame);
      Player::Step(kFrame);
    }
    bestOurs = std::min(bestOurs, Seconds(t0) / kFramesPerRound);
    allocations = gAllocations.load() - a0;
    t0 = Clock::now();
    for (int i = 0; i < kFramesPerRound; ++i) {
      Turn(model.bones, frame + i);
      PlainFrame(*mesh, model.bones, plain, next, skin);
    }
    bestPlain = std::min(bestPlain, Seconds(t0) / kFramesPerRound);
  }
  const double ratio = bestOurs / bestPlain;
  std::printf("afterimage trail, %d vertices, %d live snapshots: ours %.1f us a frame, limit %.1f us, ratio %.2f "
              "(target <= 1.50, best of %d rounds of %d frames)%s\n",
              kVertices, live, bestOurs * 1e6, bestPlain * 1e6, ratio, kRounds, kFramesPerRound,
              ratio <= 1.5 ? "" : "  ** over target **");
  std::printf("afterimage trail: %.1f heap allocations a frame (a snapshot object, its mesh and its lists each frame)\n",
              static_cast<double>(allocations) / kFramesPerRound);
  World::Instance().Reset();
  return 0;
}
