// The material animation effects frame by frame: texture offsets and tilings as the null
// renderer records the drawn materials, stages switched on by time, and the delayed shine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/Animation.h"
#include "engine/animation/AnimationClip.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/NullRenderer.h"
#include "engine/tween/PositionTween.h"
#include "engine/ui/RawImage.h"
#include "framework/effects/TengEffect.h"
#include "framework/effects/UVAnim.h"
#include "framework/effects/UVScale.h"
#include "framework/effects/ZBLiuGuang.h"

using namespace engine;

namespace {

std::string Num(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", std::round(v * 1000) / 1000);
  return buf;
}

class MaterialEffectsTest : public ::testing::Test {
 public:  // the cases of the table reach the helpers
  void SetUp() override {
    ProcessState::ResetAll();
    camera_ = GameObject::Create("Camera")->AddComponent<Camera>();
    quad_ = World::Instance().Keep(std::make_unique<Mesh>("quad"));
    quad_->set_vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    shared_ = World::Instance().Keep(std::make_unique<Material>(nullptr));
    shared_->set_name("Shared");
    shared_->set_mainTextureScale({1, 3});
  }
  void TearDown() override { ProcessState::ResetAll(); }

  MeshRenderer* Drawn(const std::string& name) {
    GameObject* go = GameObject::Create(name);
    go->AddComponent<MeshFilter>()->set_sharedMesh(quad_);
    auto* r = go->AddComponent<MeshRenderer>();
    r->set_sharedMaterials({shared_, shared_});
    return r;
  }
  // The material slot `slot` of `r` as the last frame drew it.
  Material* DrawnMaterial(const Renderer* r, size_t slot) {
    const CameraPass* pass = NullRenderer::Installed()->Frame(0)->PassOf(camera_);
    if (!pass) return nullptr;
    for (const DrawRecord& d : pass->draws)
      if (d.renderer.get() == r && slot < d.materialCount) return pass->MaterialsOf(d)[slot].get();
    return nullptr;
  }
  std::string Offset(const Renderer* r, size_t slot, const char* texture = "_MainTex") {
    Material* m = DrawnMaterial(r, slot);
    if (!m) return "not drawn";
    const Vector2 o = m->GetTextureOffset(texture);
    return (m == shared_ ? "shared " : "own ") + Num(o.x) + "," + Num(o.y);
  }
  std::string Tiling(const Renderer* r) {
    Material* m = DrawnMaterial(r, 0);
    if (!m) return "not drawn";
    const Vector2 s = m->mainTextureScale();
    return (m == shared_ ? "shared " : "own ") + Num(s.x) + "," + Num(s.y);
  }

  Camera* camera_ = nullptr;
  Mesh* quad_ = nullptr;
  Material* shared_ = nullptr;
};

// Each case sets an effect up, then after every frame reads what it did; the trace of those
// readings (one per frame, joined by " ") is what the case expects.
TEST_F(MaterialEffectsTest, EachEffectFrameByFrame) {
  struct Case {
    const char* what;
    float frameTime;
    int frames;
    std::function<std::function<std::string()>(MaterialEffectsTest&)> setUp;
    const char* trace;  // the readings of the frames listed in `at` (all when empty)
    std::vector<int> at;
  };
  auto uvAnim = [](int matIndex, const char* texture, float x, float y) {
    return [=](MaterialEffectsTest& t) -> std::function<std::string()> {
      MeshRenderer* r = t.Drawn("Scroller");
      auto* a = r->gameObject()->AddComponent<UVAnim>();
      a->matIndex = matIndex;
      a->textureName = texture;
      a->xSpeed = x;
      a->ySpeed = y;
      const size_t slot = matIndex >= 0 && matIndex < 2 ? static_cast<size_t>(matIndex) : 0;
      return [&t, r, slot, texture] { return t.Offset(r, slot, texture); };
    };
  };
  auto teng = [](bool withSecond) {
    return [=](MaterialEffectsTest& t) -> std::function<std::string()> {
      // Set up inactive, as a prefab holds it: enabling it comes after its stages are known.
      GameObject* root = GameObject::Create("Teng");
      root->SetActive(false);
      auto* e = root->AddComponent<TengEffect>();
      std::vector<GameObject*> stages;
      for (const char* n : {"s1", "s2", "s3"}) stages.push_back(GameObject::Create(n));
      e->teng1 = stages[0];
      if (withSecond) e->teng2 = stages[1];
      e->teng3 = stages[2];
      root->SetActive(true);
      return [stages] {
        std::string s;
        for (GameObject* g : stages) s += g->activeSelf() ? "1" : "0";
        return s;
      };
    };
  };
  const Case cases[] = {
      {"UVAnim 0.01 at 30 frames a second: 0.3 a second", 1.0f / 30, 30, uvAnim(0, "_MainTex", 0.01f, 0), "own 0.01,0 own 0.3,0", {1, 30}},
      {"UVAnim 0.01 at 60 frames a second: 0.6 a second", 1.0f / 60, 60, uvAnim(0, "_MainTex", 0.01f, 0), "own 0.6,0", {60}},
      {"UVAnim on the second material, v only", 0.25f, 3, uvAnim(1, "_DetailTex", 0, -0.5f), "own 0,-0.5 own 0,-1 own 0,-1.5", {}},
      {"UVAnim without speed leaves the offset", 0.25f, 2, uvAnim(0, "_MainTex", 0, 0), "own 0,0 own 0,0", {}},
      {"UVAnim beyond the materials does nothing", 0.25f, 2, uvAnim(2, "_MainTex", 0.1f, 0.1f), "shared 0,0 shared 0,0", {}},
      {"UVScale follows the z scale", 0.25f, 4,
       [](MaterialEffectsTest& t) -> std::function<std::string()> {
         MeshRenderer* a = t.Drawn("A");
         MeshRenderer* b = t.Drawn("B");
         GameObject* beam = GameObject::Create("Beam");
         auto* s = beam->AddComponent<UVScale>();
         s->renderers = {a, nullptr, b};
         s->scales = {0.5f, 9};  // none for b
         int frame = 0;
         return [&t, a, b, beam, frame]() mutable {
           // Stretched after the second frame, then held.
           if (++frame == 2) beam->transform()->set_localScale({1, 1, 4});
           return t.Tiling(a) + "/" + t.Tiling(b);
         };
       },
       "shared 1,3/shared 1,3 shared 1,3/shared 1,3 own 2,3/shared 1,3 own 2,3/shared 1,3", {}},
      // Equal times: a stage switches on only once the clock is past its start.
      {"TengEffect at 0.25 s frames", 0.25f, 10, teng(true), "100 100 100 100 110 110 110 110 111 111", {}},
      // The second stage is nobody's: it keeps the state it had (on).
      {"TengEffect with an empty stage", 0.25f, 10, teng(false), "110 110 110 110 110 110 110 110 111 111", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProcessState::ResetAll();
    SetUp();
    LogCapture log;
    std::function<std::string()> read = c.setUp(*this);
    std::string trace;
    for (int f = 1; f <= c.frames; ++f) {
      Player::Step(c.frameTime);
      // Read every frame: a reading may drive the case (UVScale stretches its object).
      const std::string r = read();
      if (!c.at.empty() && std::find(c.at.begin(), c.at.end(), f) == c.at.end()) continue;
      trace += (trace.empty() ? "" : " ") + r;
    }
    EXPECT_EQ(trace, c.trace);
    EXPECT_TRUE(log.Texts(LogLevel::Error).empty()) << log.Texts(LogLevel::Error).front();
    EXPECT_EQ(shared_->GetTextureOffset("_MainTex"), (Vector2{0, 0})) << "the shared material is never touched";
    EXPECT_EQ(shared_->mainTextureScale(), (Vector2{1, 3}));
  }
}

TEST_F(MaterialEffectsTest, UVScaleWarnsOnceForARendererWithoutAFactor) {
  auto* s = GameObject::Create("Beam")->AddComponent<UVScale>();
  s->renderers = {Drawn("A"), Drawn("B")};
  s->scales = {2};
  LogCapture log;
  for (float z : {2.0f, 3.0f, 4.0f}) {
    s->transform()->set_localScale({1, 1, z});
    Player::Step(0.25f);
  }
  EXPECT_EQ(log.Count(LogLevel::Warning, "2 renderers but 1 scales"), 1u);
  EXPECT_EQ(Tiling(s->renderers[0].get()), "own 8,3");
}

TEST_F(MaterialEffectsTest, TengEffectReplaysItsStagesWhenEnabledAgain) {
  GameObject* root = GameObject::Create("Teng");
  auto* e = root->AddComponent<TengEffect>();
  GameObject* s1 = GameObject::Create("s1");
  GameObject* s2 = GameObject::Create("s2");
  e->teng1 = s1;
  e->teng2 = s2;
  Player::StepFrames(5, 0.25f);
  ASSERT_TRUE(s1->activeSelf() && s2->activeSelf());
  root->SetActive(false);
  EXPECT_FALSE(s1->activeSelf() || s2->activeSelf()) << "disabling switches the stages off";
  root->SetActive(true);
  EXPECT_FALSE(s1->activeSelf() || s2->activeSelf()) << "enabling starts over";
  Player::Step(0.25f);
  EXPECT_TRUE(s1->activeSelf());
  EXPECT_FALSE(s2->activeSelf());
}

// The shine starts once, rangeSeconds at most after the first frame: with a seeded generator,
// on the frame the drawn delay says; with 0, on the frame after the first.
TEST_F(MaterialEffectsTest, ZBLiuGuangStartsItsShineAfterARandomDelay) {
  auto clip = std::make_unique<AnimationClip>("shine");
  clip->length = 10;
  AnimationClip* shine = World::Instance().Keep(std::move(clip));
  struct Case {
    float rangeSeconds;
    uint32_t seed;
  };
  for (const Case& c : {Case{0, 1}, Case{1, 7}, Case{1, 8}, Case{2, 12345}}) {
    SCOPED_TRACE(std::to_string(c.rangeSeconds) + " seed " + std::to_string(c.seed));
    Random::InitState(c.seed);
    const float delay = Random::Range(0.0f, c.rangeSeconds);
    Random::InitState(c.seed);
    GameObject* go = GameObject::Create("Shine");
    auto* image = go->AddComponent<RawImage>();
    image->set_enabled(false);
    auto* anim = go->AddComponent<Animation>();
    anim->clip = shine;
    auto* tween = go->AddComponent<PositionTween>();
    tween->set_enabled(false);
    tween->to = {5, 0, 0};
    go->AddComponent<ZBLiuGuang>()->rangeSeconds = c.rangeSeconds;
    int startedOn = 0;
    for (int f = 1; f <= 12 && !startedOn; ++f) {
      Player::Step(0.25f);
      if (image->enabled()) startedOn = f;
    }
    // The delay counts from the first frame; its wait ends on the first frame past it.
    const int expected = 1 + std::max(1, static_cast<int>(std::ceil(delay / 0.25f)));
    EXPECT_EQ(startedOn, expected) << "delay " << delay;
    EXPECT_TRUE(anim->isPlaying());
    EXPECT_TRUE(tween->enabled() && tween->running()) << "the tween plays forward";
    World::Instance().DestroyImmediate(go);
  }
}

TEST_F(MaterialEffectsTest, ZBLiuGuangWithoutItsPiecesStillShowsWhatItHas) {
  GameObject* go = GameObject::Create("Bare");
  auto* image = go->AddComponent<RawImage>();
  image->set_enabled(false);
  go->AddComponent<ZBLiuGuang>()->rangeSeconds = 0;
  LogCapture log;
  Player::StepFrames(3, 0.25f);
  EXPECT_TRUE(image->enabled());
  EXPECT_EQ(log.Count(LogLevel::Warning, "ZBLiuGuang on 'Bare': no Animation PositionTween"), 1u);
  EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
}

}  // namespace
