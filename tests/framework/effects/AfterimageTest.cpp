// Afterimage trails on a skinned model packed by the real pack tool, watched through the null
// renderer's record at 0.02 s frames: which snapshots are drawn, where, with which colours, and
// that each one goes with its mesh.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/Instantiate.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "framework/effects/chanying.h"
#include "support/PackTool.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

// With the default trail settings one frame is one interval between snapshots, and a fade of 0.5 s
// takes 25 frames, or 0.04 of the colour per frame.
constexpr float kFrame = 0.02f;

// Vertex 1 hangs on Bone1 (bound at y 2); the others on Bone0 at the origin.
constexpr const char* kArm = R"({"vertices": [[1,0,0], [0,3,0], [0,1,0]], "triangles": [0, 1, 2],
  "bindposes": [[1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1], [1,0,0,0, 0,1,0,-2, 0,0,1,0, 0,0,0,1]],
  "boneWeights": [[[0, 1]], [[1, 1]], [[0, 1]]]})";

// A hero whose trail sits on the child "Trail", and one without mesh ("Ghost").
constexpr const char* kHero = R"({"name": "Hero", "components": [], "children": [
  {"name": "Body", "components": [{"type": "SkinnedMeshRenderer", "sharedMesh": {"asset": "arm"},
     "bones": [{"ref": "Bone0", "component": "Transform"}, {"ref": "Bone1", "component": "Transform"}]}]},
  {"name": "Ghost", "components": [{"type": "SkinnedMeshRenderer"}]},
  {"name": "Bone0"},
  {"name": "Bone1", "components": [{"type": "Transform", "localPosition": [0, 2, 0]}]},
  {"name": "Trail", "components": [{"type": "Transform", "localPosition": [0, 0, 5]},
     {"type": "chanying", "meshs": [{"ref": "Body", "component": "SkinnedMeshRenderer"}],
      "eulerAngle": [0, 10, 0], "size": [2, 2, 2]}]}]})";

// What one frame drew of the snapshots.
struct Drawn {
  // The mesh's instance id tells snapshots apart. Being a plain number, it can still be compared
  // after the mesh is destroyed.
  int32_t mesh;
  // Taken from the mesh's first vertex, since the fade is written into the vertex colours and the
  // material is shared.
  Color color;
  Vector3 position;
};

// Builds a hero from a freshly packed bundle and records, through a render hook, which snapshots
// the camera drew in each frame. A test starts a trail with ActivateInAFrame, runs Frames, and
// then reads the history through Snapshots and NewPerFrame, or the present state through
// LiveSnapshots and LooseObjectsAdded.
class AfterimageTest : public ::testing::Test {
 protected:
  void SetUp() override { Build(); }
  // A fresh world with the packed hero placed in it.
  void Build() {
    // Build also runs in the middle of a test, so the hook of the world before must go first, or
    // two hooks would record each frame.
    if (hook_) Player::RemoveHook(hook_);
    hook_ = 0;
    ProcessState::ResetAll();
    drawn_.clear();
    src_.Write("bundles.json", R"({"Models/Hero": ["arm.mesh", "Hero.prefab"]})");
    src_.Write("arm.mesh", kArm);
    src_.Write("Hero.prefab", kHero);
    PackRun run = RunPack({"bundles", src_.path().string(), out_.path().string()});
    ASSERT_EQ(run.status, 0) << run.output;
    // The bundle declared as Models/Hero is written under a lower-case path.
    AssetBundle* bundle = AssetBundle::LoadFromFile((out_ / "models/hero").string());
    ASSERT_NE(bundle, nullptr);
    GameObject* hero = bundle->LoadAsset<GameObject>("Hero");
    ASSERT_NE(hero, nullptr);
    hero_ = Instantiate(hero);
    // A place and a turn away from zero, so that a snapshot left at the origin or unturned would
    // be noticed.
    hero_->transform()->set_position({3, 0, 0});
    hero_->transform()->set_localEulerAngles({0, 30, 0});
    trail_ = hero_->transform()->Find("Trail")->gameObject()->GetComponent<chanying>();
    ASSERT_NE(trail_, nullptr);
    // The world takes ownership of the material; the fixture keeps a plain pointer that is good
    // until the next reset.
    material_ = World::Instance().Keep(std::make_unique<Material>(nullptr));
    trail_->material = material_;
    camera_ = GameObject::Create("Camera")->AddComponent<Camera>();
    // After the frame's rendering (the render loop's hook was added first): what was drawn.
    hook_ = Player::AddHook(FramePhase::Render, [this] {
      // Makes an entry even for a frame that draws no snapshot, so empty frames are in the record
      // too.
      std::vector<Drawn>& frame = drawn_[Time::frameCount()];
      const CameraPass* pass = NullRenderer::Installed()->Frame(0)->PassOf(camera_);
      if (!pass) return;
      for (const DrawRecord& d : pass->draws) {
        Renderer* r = d.renderer.get();
        Mesh* m = d.mesh.get();
        // Snapshots are recognised by their object's name, which keeps the hero's own body out of
        // the record.
        if (!r || !m || r->gameObject()->name() != "yingzi") continue;
        EXPECT_EQ(pass->MaterialsOf(d)[0].get(), material_) << "every snapshot shares the material";
        frame.push_back({m->GetInstanceID(), m->colors().empty() ? Color() : m->colors()[0], r->transform()->position()});
      }
    });
    // Taken after the material is kept, so only objects made from here on count as added.
    looseBefore_ = World::Instance().looseObjectCount();
  }
  void TearDown() override {
    // The hook captures this fixture and must not outlive it.
    if (hook_) Player::RemoveHook(hook_);
    ProcessState::ResetAll();
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) Player::Step(kFrame);
  }
  // jihuo from inside a frame, as an event of the frame would call it; then that frame ends.
  void ActivateInAFrame(chanying* trail) {
    // The hook is removed after a single step, so the trail is started exactly once.
    const int id = Player::AddHook(FramePhase::Begin, [trail] { trail->jihuo(); });
    Player::Step(kFrame);
    Player::RemoveHook(id);
  }
  // Every snapshot drawn so far: its frames, in order.
  std::map<int32_t, std::vector<Drawn>> Snapshots() const {
    std::map<int32_t, std::vector<Drawn>> out;
    // The record is ordered by frame number, so each snapshot's list comes out in the order it was
    // drawn.
    for (const auto& [frame, list] : drawn_)
      for (const Drawn& d : list) out[d.mesh].push_back(d);
    return out;
  }
  // For each frame in which snapshots were first drawn, how many.
  std::map<int, int> NewPerFrame() const {
    std::map<int, int> out;
    std::set<int32_t> seen;
    for (const auto& [frame, list] : drawn_)
      for (const Drawn& d : list)
        if (seen.insert(d.mesh).second) ++out[frame];
    return out;
  }
  int LiveSnapshots() const {
    int n = 0;
    // Leaves out objects already marked for destruction, which may stay in the list until the end
    // of the frame.
    for (Renderer* r : Renderer::all())
      if (!r->destroyed() && r->gameObject()->name() == "yingzi" && !World::Instance().IsDestroyPending(*r)) ++n;
    return n;
  }
  // The difference is unsigned: if fewer objects were left than at the start it would wrap to a
  // huge number, and a check for zero would still fail.
  size_t LooseObjectsAdded() const { return World::Instance().looseObjectCount() - looseBefore_; }

  TempDir src_, out_;
  GameObject* hero_ = nullptr;
  chanying* trail_ = nullptr;
  Material* material_ = nullptr;
  Camera* camera_ = nullptr;
  std::map<int, std::vector<Drawn>> drawn_;
  size_t looseBefore_ = 0;
  int hook_ = 0;
};

TEST_F(AfterimageTest, ADefaultTrailDrawsFiftyFadingSnapshotsAtTheAnchorAndLeavesNothing) {
  struct Case {
    const char* what;
    bool onRoot;  // the trail on the hero itself, else on its child "Trail"
  };
  for (const Case& c : {Case{"on a child", false}, Case{"on the root", true}}) {
    SCOPED_TRACE(c.what);
    chanying* trail = trail_;
    if (c.onRoot) {
      // The second case starts a new component on the hero and leaves the child's trail idle.
      // Duration, interval and fade keep their defaults in both cases.
      trail = hero_->AddComponent<chanying>();
      trail->meshs = trail_->meshs;
      trail->material = material_;
      trail->eulerAngle = {0, 10, 0};
      trail->size = {2, 2, 2};
    }
    // Forgets the snapshots of the case before, which would otherwise add to the count of 50.
    drawn_.clear();
    ActivateInAFrame(trail);
    GameObject* first = GameObject::Find("yingzi");
    ASSERT_NE(first, nullptr) << "the first snapshot comes at once";
    EXPECT_EQ(Snapshots().size(), 1u);
    EXPECT_EQ(first->transform()->parent(), nullptr) << "a top-level object";
    // The hero is turned by 30 degrees and eulerAngle adds 10.
    EXPECT_NEAR(first->transform()->localEulerAngles().y, 40, 1e-3f) << "the anchor's turn plus eulerAngle";
    EXPECT_EQ(first->transform()->localScale(), (Vector3{2, 2, 2}));
    // With the activation frame that makes 52 frames, enough for all 50 snapshots, while the later
    // ones are still fading when the hero moves.
    Frames(51);
    hero_->transform()->set_position({-7, 0, 0});  // snapshots stay where they were made
    // The last snapshot needs about 25 frames to fade, so 30 more see the end of it.
    Frames(30);

    const auto snapshots = Snapshots();
    EXPECT_EQ(snapshots.size(), 50u);
    const auto made = NewPerFrame();
    EXPECT_EQ(made.size(), 50u) << "one snapshot a frame at 0.02 s frames";
    for (const auto& [mesh, frames] : snapshots) {
      // The fade is 0.5 / 0.02 = 25 frames; one either way is allowed for rounding in the summed
      // times.
      EXPECT_GE(frames.size(), 24u);
      EXPECT_LE(frames.size(), 26u) << "drawn for its fade of 0.5 s, then gone";
      // Full colour is 1, and one frame takes 0.02 / 0.5 = 0.04 of it.
      EXPECT_NEAR(frames.front().color.r, 0.96f, 1e-4f) << "first drawn one frame into its fade";
      EXPECT_LE(frames.back().color.r, 0.04f + 1e-4f);
      for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].position, (Vector3{3, 0, 0})) << "at the hero, not at the child, and not moving";
        // Only the colour channels fall; alpha stays at full during the whole fade.
        EXPECT_EQ(frames[i].color.a, 1.0f);
        EXPECT_EQ(frames[i].color.r, frames[i].color.b);
        if (i > 0) {
          EXPECT_NEAR(frames[i - 1].color.r - frames[i].color.r, 0.04f, 1e-4f) << "falls by dt / xiaosanshij a frame";
        }
      }
    }
    EXPECT_EQ(LiveSnapshots(), 0);
    EXPECT_EQ(GameObject::Find("yingzi"), nullptr);
    EXPECT_EQ(LooseObjectsAdded(), 0u) << "each baked mesh went with its snapshot";
    // The next case expects its snapshots at x 3 again.
    hero_->transform()->set_position({3, 0, 0});
  }
}

TEST_F(AfterimageTest, TheNumberOfSnapshotsIsTheDurationOverTheIntervalTruncated) {
  struct Case {
    float shichang, jiange;
    size_t snapshots;
    bool warns;
  };
  // For example, 0.1 / 0.03 is 3.33 and gives 3 snapshots, and 0.01 / 0.02 is 0.5 and gives none.
  // In the last row the ratio would be 1e60, more than a float can hold.
  const Case cases[] = {
      {0.1f, 0.03f, 3, false},
      {0.01f, 0.02f, 0, false},  // shorter than one interval
      {1.0f, 0.0f, 0, true},     // would never end
      {1.0f, -0.5f, 0, true},
      {1e30f, 1e-30f, 40, false},  // a ratio beyond any count: one a frame, until stopped below
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.shichang) + " / " + std::to_string(c.jiange));
    drawn_.clear();
    trail_->shichang = c.shichang;
    trail_->jiange = c.jiange;
    // A fade of five frames, so the trails that end by themselves are long gone before the next
    // case.
    trail_->xiaosanshij = 0.1f;
    LogCapture log;
    ActivateInAFrame(trail_);
    // With the activation frame this makes 40 frames, hence the 40 snapshots of the endless trail.
    Frames(39);
    EXPECT_EQ(Snapshots().size(), c.snapshots);
    EXPECT_EQ(log.Contains(LogLevel::Warning, "it must be above 0; no trail"), c.warns);
    trail_->gameObject()->SetActive(false);  // ends the endless one
    // Active again for the next case; the trail does not resume, it needs a new activation.
    trail_->gameObject()->SetActive(true);
    Frames(1);
  }
}

TEST_F(AfterimageTest, TwoActivationsMakeTwoInterleavedTrails) {
  trail_->shichang = 0.1f;
  trail_->jiange = 0.03f;  // 3 snapshots each, every other frame
  ActivateInAFrame(trail_);
  // Started one frame after the first. An interval of 0.03 s at 0.02 s frames falls on every other
  // frame, so one trail fills frames 0, 2 and 4 and the other 1, 3 and 5.
  ActivateInAFrame(trail_);
  Frames(40);
  const auto snapshots = Snapshots();
  EXPECT_EQ(snapshots.size(), 6u);
  const auto madeIn = NewPerFrame();
  ASSERT_EQ(madeIn.size(), 6u) << "the trails take turns, one snapshot a frame";
  int expected = madeIn.begin()->first;
  // The frames must follow each other without a gap, and the count of six above leaves one
  // snapshot for each.
  for (const auto& [frame, count] : madeIn) EXPECT_EQ(frame, expected++);
  EXPECT_EQ(LiveSnapshots(), 0);
}

TEST_F(AfterimageTest, StoppingTheTrailTakesTheSnapshotsStillFading) {
  struct Case {
    const char* what;
    void (*stop)(chanying*);
  };
  const Case cases[] = {
      {"deactivated", [](chanying* t) { t->gameObject()->SetActive(false); }},
      {"its object destroyed", [](chanying* t) { World::Instance().Destroy(t->gameObject()); }},
      {"the component destroyed", [](chanying* t) { World::Instance().Destroy(t); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Two of the ways to stop destroy the trail, so each case needs a new hero.
    Build();
    ActivateInAFrame(trail_);
    Frames(10);
    // Eleven frames have made about eleven snapshots, and none has reached the end of its 25-frame
    // fade.
    ASSERT_GT(LiveSnapshots(), 5);
    c.stop(trail_);
    // Destruction is carried out by the frame, so the checks wait for one step.
    Frames(1);
    EXPECT_EQ(LiveSnapshots(), 0);
    EXPECT_EQ(LooseObjectsAdded(), 0u) << "their meshes too";
    Frames(5);
    EXPECT_EQ(GameObject::Find("yingzi"), nullptr) << "and no more are made";
  }
}

TEST_F(AfterimageTest, ASnapshotKeepsThePoseOfItsMoment) {
  trail_->jiange = 0.03f;
  // Twice the interval gives exactly two snapshots, one in the activation frame and one two frames
  // later.
  trail_->shichang = 0.06f;
  SkinnedMeshRenderer* body = hero_->transform()->Find("Body")->gameObject()->GetComponent<SkinnedMeshRenderer>();
  Transform* bone1 = hero_->transform()->Find("Bone1");
  ActivateInAFrame(trail_);
  Mesh* first = GameObject::Find("yingzi")->GetComponent<MeshFilter>()->sharedMesh();
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, body->sharedMesh()) << "a mesh of its own";
  // Moves the bone between the two snapshots. Vertex 1 sits 1 above the bone's bound place, so it
  // goes from (0, 3, 0) to (0, 3, 1).
  bone1->set_localPosition({0, 2, 1});
  Frames(2);
  // The first snapshot is only two frames into its fade, so its mesh is still there to be read.
  EXPECT_EQ(first->vertices()[1], (Vector3{0, 3, 0})) << "later bone motion leaves it";
  std::set<Mesh*> meshes;
  for (Renderer* r : Renderer::all())
    if (!r->destroyed() && r->gameObject()->name() == "yingzi") meshes.insert(r->drawnMesh());
  // Both snapshots are alive and each has its own mesh; a shared one would leave a single entry.
  ASSERT_EQ(meshes.size(), 2u);
  for (Mesh* m : meshes)
    if (m != first) {
      EXPECT_EQ(m->vertices()[1], (Vector3{0, 3, 1})) << "the next one has the new pose";
    }
}

TEST_F(AfterimageTest, ARendererWithoutMeshMakesNoSnapshotAndWarnsOnce) {
  trail_->meshs.push_back(hero_->transform()->Find("Ghost")->gameObject()->GetComponent<SkinnedMeshRenderer>());
  // An empty entry is skipped with a warning of its own and does not stop the entries beside it.
  trail_->meshs.push_back(nullptr);
  trail_->shichang = 0.1f;
  LogCapture log;
  ActivateInAFrame(trail_);
  ActivateInAFrame(trail_);
  Frames(10);
  // The body alone gives 0.1 / 0.02 = 5 snapshots for each of the two activations.
  EXPECT_EQ(Snapshots().size(), 10u) << "the body's two trails still run";
  // One warning, although two activations and several snapshots each came upon the same renderer.
  EXPECT_EQ(log.Count(LogLevel::Warning, "the renderer on 'Ghost' has no mesh"), 1u);
  EXPECT_EQ(log.Count(LogLevel::Warning, "an empty entry of meshs"), 1u);
}

}  // namespace
