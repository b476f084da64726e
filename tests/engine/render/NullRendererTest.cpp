// What the frame loop hands the null renderer: which cameras draw, in what order, what each
// pass holds, and the projection conversion for the two device conventions.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/GL.h"
#include "engine/render/LightmapSettings.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/Projector.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/SortingLayer.h"
#include "engine/ui/Canvas.h"

using namespace engine;

namespace {

// Builds small scenes, steps the player and reads back what the null renderer recorded. A
// FrameRecord holds camera passes in the order they ran, and each pass holds its draws, fog and
// projectors. The Make helpers create cameras and renderers, while LastFrame, CameraNames and
// DrawNames turn the newest record into lists of names that are easy to compare. A record exists
// only after Player::Step, so each test changes the scene, steps and then looks. The last test
// leaves the frame loop aside and checks projection matrices for each device convention.
class NullRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ProcessState::ResetAll();
    // A fixed size keeps aspect ratios predictable: a camera without a target gets 800 / 600.
    Screen::SetResolution(800, 600);
  }
  void TearDown() override { ProcessState::ResetAll(); }

  // Cameras of equal depth draw in the order they were enabled, which here is the order of the
  // calls to this helper.
  Camera* MakeCamera(const std::string& name, float depth) {
    auto* cam = GameObject::Create(name)->AddComponent<Camera>();
    cam->set_depth(depth);
    return cam;
  }
  // A mesh renderer drawing the test's quad, on `layer`.
  MeshRenderer* MakeRenderer(const std::string& name, int layer = 0) {
    GameObject* go = GameObject::Create(name);
    go->set_layer(layer);
    go->AddComponent<MeshFilter>()->set_sharedMesh(&quad_);
    return go->AddComponent<MeshRenderer>();
  }
  // A missing frame is reported as a failure and replaced by an empty record, so the caller's
  // checks can go on without a null reference. The newest frame changes with each step, so tests
  // call this again after stepping.
  static const FrameRecord& LastFrame() {
    const FrameRecord* f = NullRenderer::Installed()->Frame(0);
    EXPECT_NE(f, nullptr);
    static const FrameRecord none;
    return f ? *f : none;
  }
  static std::vector<std::string> CameraNames(const FrameRecord& f) {
    std::vector<std::string> out;
    // The pass for overlay canvases has no camera, so it gets a name of its own.
    for (const CameraPass& p : f.passes()) out.push_back(p.camera ? p.camera->gameObject()->name() : "<overlay>");
    return out;
  }
  // A null pass gives an empty list, so callers can hand over the result of PassOf directly.
  static std::vector<std::string> DrawNames(const CameraPass* p) {
    std::vector<std::string> out;
    if (!p) return out;
    for (const DrawRecord& d : p->draws) {
      // The kind says which of the two references is filled. Both are cast to Component so that
      // the two branches have one type.
      const Component* c = d.kind == DrawRecord::Kind::Renderer ? static_cast<const Component*>(d.renderer.get())
                                                                : static_cast<const Component*>(d.canvas.get());
      // A reference whose object has since been destroyed reads as null and is listed by this
      // marker instead of being followed.
      out.push_back(c ? c->gameObject()->name() : "<gone>");
    }
    return out;
  }

  // No vertices are set, and renderers using it are still drawn, since the tests look only at its
  // identity. Filters hold its address. As a fixture member it outlives TearDown, where the reset
  // runs.
  Mesh quad_{"quad"};
};

// The depths 5, -1, 2, 2 and 0 sort to -1, 0, 2, 2, 5. The two cameras at 2 keep their enable
// order, and the disabled and inactive ones get no pass.
TEST_F(NullRendererTest, EnabledCamerasRenderEachFrameByDepthThenEnableOrder) {
  MakeCamera("front", 5);
  MakeCamera("back", -1);
  MakeCamera("tieA", 2);
  MakeCamera("tieB", 2);
  MakeCamera("off", 0)->set_enabled(false);
  // NaN compares false with every number, so used as it is it would leave the sort without a
  // consistent order.
  MakeCamera("notANumber", std::nanf(""));  // sorts as depth 0
  GameObject* inactive = GameObject::Create("inactive");
  inactive->AddComponent<Camera>();
  inactive->SetActive(false);

  Player::Step(1.0f / 30);
  EXPECT_EQ(LastFrame().frame(), Time::frameCount());
  EXPECT_EQ(CameraNames(LastFrame()), (std::vector<std::string>{"back", "notANumber", "tieA", "tieB", "front"}));
  // The flag marks passes asked for through Camera::Render. These all came from the frame loop.
  for (const CameraPass& p : LastFrame().passes()) EXPECT_FALSE(p.explicitRender);

  // The order follows a depth change from one frame to the next.
  Camera* back = LastFrame().passes()[0].camera.get();
  // Taken from -1 to 10, it moves from the first place to the last, past the front camera at 5.
  back->set_depth(10);
  Player::Step(1.0f / 30);
  EXPECT_EQ(CameraNames(LastFrame()), (std::vector<std::string>{"notANumber", "tieA", "tieB", "front", "back"}));
}

// Bit n of the mask lets layer n through. For example, bits 0 and 8 together draw on0 and on8 and
// leave out on3 and on31, while -1 has all bits set.
TEST_F(NullRendererTest, TheCullingMaskChoosesTheLayersDrawn) {
  Camera* cam = MakeCamera("cam", 0);
  MakeRenderer("on0", 0);
  MakeRenderer("on3", 3);
  MakeRenderer("on8", 8);
  // The highest layer uses the sign bit of the int mask, which is why its row shifts an unsigned 1
  // and casts the result.
  MakeRenderer("on31", 31);
  struct Case {
    int mask;
    std::vector<std::string> drawn;
  };
  const Case cases[] = {
      {-1, {"on0", "on3", "on8", "on31"}},
      {0, {}},
      {1 << 3, {"on3"}},
      {(1 << 0) | (1 << 8), {"on0", "on8"}},
      {static_cast<int>(1u << 31), {"on31"}},
  };
  for (const Case& c : cases) {
    cam->set_cullingMask(c.mask);
    Player::Step(1.0f / 30);
    EXPECT_EQ(DrawNames(LastFrame().PassOf(cam)), c.drawn) << "mask " << c.mask;
  }
}

TEST_F(NullRendererTest, OnlyEnabledRenderersWithAMeshOnActiveObjectsAreDrawn) {
  Camera* cam = MakeCamera("cam", 0);
  MakeRenderer("drawn");
  MakeRenderer("disabled")->set_enabled(false);
  MakeRenderer("inactive")->gameObject()->SetActive(false);
  GameObject::Create("noFilter")->AddComponent<MeshRenderer>();
  MakeRenderer("noMesh")->gameObject()->GetComponent<MeshFilter>()->set_sharedMesh(nullptr);
  // Made without a filter, so it is left out of the first frame just like noFilter.
  MeshRenderer* lateFilter = GameObject::Create("lateFilter")->AddComponent<MeshRenderer>();
  Player::Step(1.0f / 30);
  EXPECT_EQ(DrawNames(LastFrame().PassOf(cam)), (std::vector<std::string>{"drawn"}));

  // The filter is looked up after the renderer was made, so adding one later is enough. The draw
  // comes second because its renderer was made after the first.
  lateFilter->gameObject()->AddComponent<MeshFilter>()->set_sharedMesh(&quad_);
  Player::Step(1.0f / 30);
  EXPECT_EQ(DrawNames(LastFrame().PassOf(cam)), (std::vector<std::string>{"drawn", "lateFilter"}))
      << "a filter added after the renderer is found";
}

TEST_F(NullRendererTest, EqualKeysKeepTheOrderTheRenderersWereMadeIn) {
  Camera* cam = MakeCamera("cam", 0);
  for (const char* n : {"a", "b", "c", "d", "e"}) MakeRenderer(n);
  // Removing one from the middle must not disturb the rest. Filling the gap with the last renderer
  // would put e ahead of c, and reusing the slot would put f there.
  DestroyImmediate(GameObject::Find("b"));
  MakeRenderer("f");
  Player::Step(1.0f / 30);
  EXPECT_EQ(DrawNames(LastFrame().PassOf(cam)), (std::vector<std::string>{"a", "c", "d", "e", "f"}));
}

// Calls Destroy on its targets in Update, so that the frame's render sees them pending.
class DestroyInUpdate : public Behaviour {
 public:
  // Plain pointers that do not keep track of whether their objects still exist.
  std::vector<Object*> targets;
  void Update() override {
    for (Object* o : targets) Destroy(o);
    // Cleared at once, because the objects are gone by the next Update and must not be destroyed a
    // second time.
    targets.clear();
  }
};

TEST_F(NullRendererTest, AnObjectWhoseDestroyIsPendingIsNotDrawn) {
  Camera* cam = MakeCamera("cam", 0);
  MeshRenderer* kept = MakeRenderer("kept");
  MeshRenderer* whole = MakeRenderer("wholeObject");
  MeshRenderer* component = MakeRenderer("component");
  MeshRenderer* child = MakeRenderer("child");
  GameObject* parent = GameObject::Create("parent");
  // The child is never destroyed directly. It becomes pending through its parent, the third way
  // tested besides its own object and the component alone.
  child->transform()->SetParent(parent->transform());
  auto* killer = GameObject::Create("killer")->AddComponent<DestroyInUpdate>();
  Player::Step(1.0f / 30);
  // A baseline: all four are drawn before anything is destroyed, so their later absence is due to
  // the pending destroys.
  ASSERT_EQ(DrawNames(LastFrame().PassOf(cam)).size(), 4u);

  killer->targets = {whole->gameObject(), component, parent};
  // A Ref turns false once its object is destroyed, so these can be tested after the step, when
  // the plain pointers can no longer be used.
  Ref<MeshRenderer> wholeRef = whole, componentRef = component, childRef = child;
  // Stays -1 if the hook never runs, which the check for 3 would then report.
  int seen = -1;
  // The hook runs in the Render phase and adds up four yes or no answers: one each for the three
  // doomed renderers and zero for the kept one, so 3.
  const int hook = Player::AddHook(FramePhase::Render, [&] {
    // The destroys are still pending while the frame renders.
    seen = World::Instance().IsDestroyPending(wholeRef.get()) + World::Instance().IsDestroyPending(componentRef.get()) +
           World::Instance().IsDestroyPending(childRef.get()) + World::Instance().IsDestroyPending(kept);
  });
  Player::Step(1.0f / 30);
  // The hook captures locals by reference, so it has to be removed before they go out of scope.
  Player::RemoveHook(hook);
  EXPECT_EQ(seen, 3);
  EXPECT_EQ(DrawNames(LastFrame().PassOf(cam)), (std::vector<std::string>{"kept"}));
  // By the end of the step the destroys have been carried out, so pending lasted only through the
  // render.
  EXPECT_FALSE(wholeRef);
  EXPECT_FALSE(componentRef);
  EXPECT_FALSE(childRef);
  EXPECT_FALSE(World::Instance().IsDestroyPending(kept));
}

// Renders its camera in LateUpdate, as a component that owns a disabled camera does.
class RenderInLateUpdate : public Behaviour {
 public:
  Camera* camera = nullptr;
  void LateUpdate() override {
    // The camera is assigned after the component has been added, so it may still be null.
    if (camera) camera->Render();
  }
};

TEST_F(NullRendererTest, RenderDrawsADisabledCameraOnceIntoItsTarget) {
  MakeCamera("main", 0);
  Camera* shadow = MakeCamera("shadow", -5);
  shadow->set_enabled(false);
  MakeRenderer("ground");
  RenderTexture target(256, 128, 0);
  // The camera now refers to a local texture. It is detached again further down, before the
  // texture goes out of scope.
  shadow->set_targetTexture(&target);
  // 256 / 128 = 2, taken from the target and not from the 800 by 600 screen.
  EXPECT_FLOAT_EQ(shadow->aspect(), 2.0f) << "the aspect is the target's";
  EXPECT_EQ(shadow->pixelWidth(), 256);
  // Setting the texture as a target and reading its size do not create its storage. Only rendering
  // does.
  EXPECT_FALSE(target.IsCreated());

  Player::Step(1.0f / 30);
  EXPECT_EQ(LastFrame().CountPasses(shadow), 0) << "a disabled camera does not render by itself";

  auto* driver = GameObject::Create("driver")->AddComponent<RenderInLateUpdate>();
  driver->camera = shadow;
  // Repeated to show that each frame's call adds exactly one pass and nothing builds up from frame
  // to frame.
  for (int i = 0; i < 3; ++i) {
    Player::Step(1.0f / 30);
    ASSERT_EQ(LastFrame().CountPasses(shadow), 1);
    const CameraPass* p = LastFrame().PassOf(shadow);
    EXPECT_TRUE(p->explicitRender);
    EXPECT_EQ(p->target.get(), &target);
    EXPECT_EQ(DrawNames(p), (std::vector<std::string>{"ground"}));
    // LateUpdate comes before the frame loop draws its cameras, so the explicit pass is recorded
    // ahead of main.
    EXPECT_EQ(CameraNames(LastFrame()), (std::vector<std::string>{"shadow", "main"}))
        << "rendered where it was asked, before the frame's own cameras";
  }
  EXPECT_TRUE(target.IsCreated()) << "rendering into a texture creates its storage";
  target.Release();
  EXPECT_FALSE(target.IsCreated());
  // The driver still calls Render in each LateUpdate, so one more step creates the released
  // storage again.
  Player::Step(1.0f / 30);
  EXPECT_TRUE(target.IsCreated()) << "and again after a release";

  shadow->set_targetTexture(nullptr);
  EXPECT_FLOAT_EQ(shadow->aspect(), 800.0f / 600.0f) << "back to the screen's";
}

// Draws are compared by sorting layer first, then by order within the layer, and ties keep the
// order in which they were gathered, renderers before canvases. Front is added after Default and
// so draws later, whatever the order numbers say.
TEST_F(NullRendererTest, CanvasesAndRenderersInterleaveBySortingLayerThenOrder) {
  SortingLayer::Add("Front");
  Camera* cam = MakeCamera("cam", 0);
  Camera* other = MakeCamera("other", 1);
  // The camera matters only in the ScreenSpaceCamera mode, and the other rows pass null for it.
  auto canvas = [&](const std::string& name, RenderMode mode, Camera* c, const std::string& layer, int order) {
    auto* cv = GameObject::Create(name)->AddComponent<Canvas>();
    cv->set_renderMode(mode);
    cv->set_worldCamera(c);
    cv->set_sortingLayerName(layer);
    cv->set_sortingOrder(order);
    return cv;
  };
  auto renderer = [&](const std::string& name, const std::string& layer, int order) {
    MeshRenderer* r = MakeRenderer(name);
    r->set_sortingLayerName(layer);
    r->set_sortingOrder(order);
    return r;
  };
  renderer("r_default_10", "Default", 10);
  renderer("r_front_-5", "Front", -5);
  renderer("r_default_0", "Default", 0);
  renderer("r_unknownLayer_1", "NoSuchLayer", 1);  // sorts as Default
  canvas("c_camera_default_5", RenderMode::ScreenSpaceCamera, cam, "Default", 5);
  canvas("c_world_front_-10", RenderMode::WorldSpace, nullptr, "Front", -10);
  canvas("c_camera_default_0", RenderMode::ScreenSpaceCamera, cam, "Default", 0);  // after r_default_0: gathered later
  canvas("c_otherCamera", RenderMode::ScreenSpaceCamera, other, "Default", 0);
  canvas("c_overlay_2", RenderMode::ScreenSpaceOverlay, nullptr, "Default", 2);
  // Order -100 would put it first if orders were compared alone. Its layer is Front, so it comes
  // after the Default overlay with order 2.
  canvas("c_overlay_1", RenderMode::ScreenSpaceOverlay, nullptr, "Front", -100);
  canvas("c_cameraWithoutCamera", RenderMode::ScreenSpaceCamera, nullptr, "Default", 0);  // drawn as an overlay
  // By its own settings, Front and 99, it would come last in cam's pass. As the child of another
  // canvas it gets no draw of its own, so it is missing from the expected lists.
  GameObject* nested = canvas("c_nested", RenderMode::ScreenSpaceCamera, cam, "Front", 99)->gameObject();
  nested->transform()->SetParent(GameObject::Find("c_camera_default_5")->transform());

  Player::Step(1.0f / 30);
  // The overlay canvases share one pass without a camera, which follows the passes of the cameras.
  EXPECT_EQ(CameraNames(LastFrame()), (std::vector<std::string>{"cam", "other", "<overlay>"}));
  // The Default layer comes first with orders 0, 0, 1, 5, 10, then Front with -10 and -5. The
  // unknown layer's renderer sits at 1 among the Default ones.
  EXPECT_EQ(DrawNames(LastFrame().PassOf(cam)),
            (std::vector<std::string>{"r_default_0", "c_camera_default_0", "r_unknownLayer_1", "c_camera_default_5",
                                      "r_default_10", "c_world_front_-10", "r_front_-5"}));
  // Renderers and the world space canvas appear for both cameras, but a camera canvas only in the
  // pass of its own camera.
  EXPECT_EQ(DrawNames(LastFrame().PassOf(other)),
            (std::vector<std::string>{"r_default_0", "c_otherCamera", "r_unknownLayer_1", "r_default_10",
                                      "c_world_front_-10", "r_front_-5"}));
  EXPECT_EQ(DrawNames(&LastFrame().passes().back()),
            (std::vector<std::string>{"c_cameraWithoutCamera", "c_overlay_2", "c_overlay_1"}));
}

TEST_F(NullRendererTest, ADrawCarriesMeshMaterialsKeysAndItsResolvedLightmap) {
  Camera* cam = MakeCamera("cam", 0);
  Texture2D first(4, 4), second(4, 4);
  std::vector<LightmapData> maps(2);
  maps[0].set_lightmapColor(&first);
  maps[1].set_lightmapColor(&second);
  LightmapSettings::set_lightmaps(maps);
  Material a(Shader::Find("Standard")), b(Shader::Find("Diffuse"));
  struct Case {
    int index;
    Texture2D* expected;
  };
  // Two lightmaps are set, so only indices 0 and 1 resolve to a texture. Those below or past the
  // list give null and the renderer is still drawn.
  const Case cases[] = {{-1, nullptr}, {0, &first}, {1, &second}, {2, nullptr}, {100, nullptr}};
  for (const Case& c : cases) {
    MeshRenderer* r = MakeRenderer("r" + std::to_string(c.index));
    r->set_lightmapIndex(c.index);
    r->set_lightmapScaleOffset({0.5f, 0.5f, 0.25f, 0});
    // Using the index as sorting order makes the draws come out as -1, 0, 1, 2, 100, the same
    // order as the cases, so that draw i can be checked against case i.
    r->set_sortingOrder(c.index);
    // The empty middle slot must keep its place. If it were dropped, the third material would move
    // to the second slot.
    r->set_sharedMaterials({&a, nullptr, &b});
  }
  Player::Step(1.0f / 30);
  const CameraPass* p = LastFrame().PassOf(cam);
  ASSERT_NE(p, nullptr);
  // Stops the test if the counts differ, because the loop below uses the same index for both
  // lists.
  ASSERT_EQ(p->draws.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const DrawRecord& d = p->draws[i];
    // The index is recorded as it was set, even when it resolves to no lightmap.
    EXPECT_EQ(d.lightmapIndex, cases[i].index);
    EXPECT_EQ(d.lightmap.get(), cases[i].expected) << "index " << cases[i].index;
    EXPECT_EQ(d.lightmapScaleOffset, (Vector4{0.5f, 0.5f, 0.25f, 0}));
    EXPECT_EQ(d.sortingOrder, cases[i].index);
    EXPECT_EQ(d.mesh.get(), &quad_);
    // A draw's materials are read through its pass, so the two have to belong together.
    auto mats = p->MaterialsOf(d);
    ASSERT_EQ(mats.size(), 3u);
    EXPECT_EQ(mats[0].get(), &a);
    EXPECT_EQ(mats[1].get(), nullptr);
    EXPECT_EQ(mats[2].get(), &b);
  }

  // The renderers keep their indices, yet 0 and 1 now give null as well: the lookup is made again
  // for each frame and not stored with the renderer.
  LightmapSettings::set_lightmaps({});
  Player::Step(1.0f / 30);
  for (const DrawRecord& d : LastFrame().PassOf(cam)->draws) EXPECT_EQ(d.lightmap.get(), nullptr);
}

TEST_F(NullRendererTest, APassCarriesTheFogAndProjectorsInEffect) {
  Camera* cam = MakeCamera("cam", 0);
  Material shadow(Shader::Find("Projector/Multiply"));
  auto* proj = GameObject::Create("proj")->AddComponent<Projector>();
  proj->set_material(&shadow);
  // A disabled projector, which must stay out of the pass. The count of one below depends on it.
  GameObject::Create("off")->AddComponent<Projector>()->set_enabled(false);

  RenderSettings::set_fog(true);
  RenderSettings::set_fogColor({1, 0, 0, 1});
  RenderSettings::set_fogMode(FogMode::Linear);
  RenderSettings::set_fogStartDistance(0);
  RenderSettings::set_fogEndDistance(30);
  Player::Step(1.0f / 30);
  const CameraPass* p = LastFrame().PassOf(cam);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->fog.enabled);
  EXPECT_EQ(p->fog.color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(p->fog.mode, FogMode::Linear);
  EXPECT_FLOAT_EQ(p->fog.endDistance, 30);
  ASSERT_EQ(p->projectors.size(), 1u);
  EXPECT_EQ(p->projectors[0].projector.get(), proj);
  EXPECT_EQ(p->projectors[0].material.get(), &shadow);

  // 7 is not a mode the setter accepts: it returns false and leaves the mode as it was.
  EXPECT_FALSE(RenderSettings::set_fogMode(static_cast<FogMode>(7)));
  EXPECT_EQ(RenderSettings::fogMode(), FogMode::Linear);
  RenderSettings::set_fog(false);
  // Called between frames, so the destroy is still pending when the next step begins.
  Destroy(proj);
  Player::Step(1.0f / 30);
  EXPECT_FALSE(LastFrame().PassOf(cam)->fog.enabled);
  EXPECT_TRUE(LastFrame().PassOf(cam)->projectors.empty()) << "a projector being destroyed projects nothing";
}

TEST_F(NullRendererTest, TheRecordKeepsTheLastFewFramesNewestFirst) {
  MakeCamera("cam", 0);
  NullRenderer* nr = NullRenderer::Installed();
  ASSERT_NE(nr, nullptr);
  // Nothing has been stepped yet, so there is no record and Frame(0) is null. Code that reads a
  // frame has to step first.
  EXPECT_EQ(nr->frameCount(), 0);
  EXPECT_EQ(nr->Frame(0), nullptr);
  // The number the first step below will get, used to ask for that frame after it has been
  // dropped.
  const int first = Time::frameCount() + 1;
  // Two steps more than are kept, so the two oldest records have to make room.
  for (int i = 0; i < NullRenderer::kFramesKept + 2; ++i) Player::Step(1.0f / 30);
  EXPECT_EQ(nr->frameCount(), NullRenderer::kFramesKept);
  for (int ago = 0; ago < NullRenderer::kFramesKept; ++ago) EXPECT_EQ(nr->Frame(ago)->frame(), Time::frameCount() - ago);
  // Valid ages run from 0 to kFramesKept - 1, and one past the end gives null.
  EXPECT_EQ(nr->Frame(NullRenderer::kFramesKept), nullptr);
  EXPECT_EQ(nr->FindFrame(first), nullptr) << "the oldest are gone";
  // FindFrame takes an absolute frame number and Frame an age. The frame numbered one below the
  // current one has age 1, so both return the same record.
  EXPECT_EQ(nr->FindFrame(Time::frameCount() - 1), nr->Frame(1));
}

// A point in camera space (looking down -z) through a projection, as normalised device coordinates.
Vector3 Ndc(const Matrix4x4& m, const Vector3& p) {
  // A position has w = 1. The projection puts the depth into the result's w, and dividing by it
  // gives the device coordinates.
  const Vector4 c = m * Vector4{p.x, p.y, p.z, 1};
  return {c.x / c.w, c.y / c.w, c.z / c.w};
}

TEST_F(NullRendererTest, TheGpuProjectionFollowsTheDeviceConvention) {
  const Matrix4x4 proj = Matrix4x4::Perspective(60, 1, 1, 101);
  // One point lies on the near plane at 1 and one on the far plane at 101, so their depths are the
  // ends of the range. The first is also above the axis, so that a flipped y shows in its sign.
  const Vector3 nearUp{0, 0.25f, -1}, farPoint{0, 0, -101};
  struct Case {
    ProjectionConvention convention;
    bool intoTexture;
    float nearDepth, farDepth;
    bool yUp;
  };
  // With the flipping convention the depth range is 0 to 1 for both destinations, but y is turned
  // over only when drawing into a texture.
  const Case cases[] = {
      {ProjectionConvention::Identity, false, -1, 1, true},
      {ProjectionConvention::Identity, true, -1, 1, true},
      {ProjectionConvention::FlipYDepthZeroToOne, false, 0, 1, true},
      {ProjectionConvention::FlipYDepthZeroToOne, true, 0, 1, false},
  };
  for (const Case& c : cases) {
    // The matrix depends on the installed backend, so each row installs a renderer with its
    // convention before asking for it.
    RenderBackend::Install(std::make_unique<NullRenderer>(c.convention));
    const Matrix4x4 gpu = GL::GetGPUProjectionMatrix(proj, c.intoTexture);
    const std::string what = std::string(c.convention == ProjectionConvention::Identity ? "identity" : "flip") +
                             (c.intoTexture ? ", into a texture" : ", to the screen");
    EXPECT_NEAR(Ndc(gpu, nearUp).z, c.nearDepth, 1e-4) << what;
    EXPECT_NEAR(Ndc(gpu, farPoint).z, c.farDepth, 1e-4) << what;
    EXPECT_NEAR(Ndc(gpu, nearUp).x, 0, 1e-6) << what;
    EXPECT_EQ(Ndc(gpu, nearUp).y > 0, c.yUp) << what;
    // Only the sign of y may change. Its size, 0.25 / tan(30°) or about 0.433, stays that of the
    // plain projection.
    EXPECT_NEAR(std::abs(Ndc(gpu, nearUp).y), std::abs(Ndc(proj, nearUp).y), 1e-5) << what;
  }
}

}  // namespace
