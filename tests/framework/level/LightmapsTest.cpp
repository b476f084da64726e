// Per-piece lightmaps: pieces from a bundle built by the real hostwerk-pack install their
// lightmaps (from scripts, or by themselves with autoSet), and what the null renderer is handed
// shows which texture and which part of it each renderer draws with.
#include <string>
#include <vector>

#include "engine/assets/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/LightmapSettings.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/Texture2D.h"
#include "framework/level/PrefabLightmapData.h"
#include "tests/framework/level/LevelFixture.h"

using engine::GameObject;
using engine::LightmapSettings;
using engine::LightmapsMode;
using engine::Texture2D;
using engine::Vector4;

namespace {

// Length of the frames the tests run; they depend on how many frames pass, not on how long one
// lasts.
constexpr float kFrame = 1.0f / 30;

// A 1 x 1 PNG of one grey level, so that the textures can be told apart.
std::string Png(uint8_t level) {
  // The bytes go into a string because the fixture takes file contents that way; building it from
  // iterators keeps zero bytes, which a C string would cut off at.
  Texture2D t(1, 1);
  t.SetPixel32(0, 0, {level, level, level, 255});
  std::vector<uint8_t> bytes = t.EncodeToPNG();
  return std::string(bytes.begin(), bytes.end());
}

// A single triangle is enough: the tests look at which lightmap a renderer is drawn with, not at
// the shape.
constexpr const char* kQuad = R"({"vertices": [[0,0,0], [1,0,0], [1,1,0]], "uv": [[0,0], [1,0], [1,1]],
  "triangles": [0, 1, 2]})";

// A lit object of a piece: its mesh and renderer.
std::string Lit(const std::string& name) {
  // The object's name matters twice: Entry refers to the renderer by it, and Drawn finds the child
  // by it.
  return R"({"name": ")" + name + R"(", "components": [{"type": "MeshFilter", "sharedMesh": {"asset": "quad"}},
    {"type": "MeshRenderer"}]})";
}
// Ties a renderer to a place in the piece's own lightmap list. An empty name writes null instead
// of a reference, which is how the "Broken" piece gets an entry without a renderer.
std::string Entry(const std::string& renderer, int index, const std::string& offsetScale) {
  std::string ref = renderer.empty() ? "null" : R"({"ref": ")" + renderer + R"(", "component": "MeshRenderer"})";
  return R"({"renderer": )" + ref + R"(, "lightmapIndex": )" + std::to_string(index) +
         R"(, "lightmapOffsetScale": )" + offsetScale + "}";
}
// entries, lightmaps and children are the insides of JSON lists, with items already joined by
// commas; an empty string gives an empty list. The children must include the objects that the
// entries name.
std::string Piece(const std::string& name, const std::string& entries, const std::string& lightmaps,
                  const std::string& children, bool autoSet = false) {
  return R"({"name": ")" + name + R"(", "components": [{"type": "PrefabLightmapData", "m_RendererInfo": [)" + entries +
         R"(], "m_Lightmaps": [)" + lightmaps + R"(], "autoSet": )" + (autoSet ? "true" : "false") +
         R"(}], "children": [)" + children + "]}";
}

class LightmapsTest : public LevelFixture {
 protected:
  void SetUp() override {
    LevelFixture::SetUp();
    // References to the packed textures. Their order in a piece's list is what lightmapIndex
    // counts: "Cliff" lists a, then b, so index 1 means lightB.
    const std::string a = R"({"asset": "lightA.png"})", b = R"({"asset": "lightB.png"})",
                      c = R"({"asset": "lightC.png"})";
    // Each piece covers one situation: two lightmaps, a different single one, no entries, autoSet,
    // and entries that lead nowhere. One bundle holds them all, so they share the mesh and
    // textures.
    bundle_ = PackAndLoad(
        "Levels/Pieces",
        {{"pieces/quad.mesh", kQuad},
         {"pieces/lightA.png", Png(40)},
         {"pieces/lightB.png", Png(120)},
         {"pieces/lightC.png", Png(200)},
         // Two lit rocks: one in the upper-right quarter of the second lightmap, one in the first.
         {"pieces/Cliff.prefab", Piece("Cliff", Entry("Rock", 1, "[0.5, 0.5, 0.25, 0]") + ", " +
                                                    Entry("Pebble", 0, "[1, 1, 0, 0]"),
                                       a + ", " + b, Lit("Rock") + ", " + Lit("Pebble"))},
         {"pieces/Bridge.prefab", Piece("Bridge", Entry("Plank", 0, "[0.25, 0.25, 0.5, 0.5]"), c, Lit("Plank"))},
         {"pieces/Bare.prefab", Piece("Bare", "", a, Lit("Stone"))},
         {"pieces/Hut.prefab", Piece("Hut", Entry("Wall", 0, "[1, 1, 0, 0]"), b, Lit("Wall"), true)},
         {"pieces/Broken.prefab", Piece("Broken", Entry("", 0, "[1, 1, 0, 0]") + ", " + Entry("Beam", 0, "[0.5, 1, 0, 0]") +
                                                      ", " + Entry("Gone", 0, "[1, 1, 0, 0]"),
                                        c, Lit("Beam") + ", " + Lit("Gone"))}});
    // Fatal, because the helpers below use bundle_ without a check.
    ASSERT_NE(bundle_, nullptr);
    camera_ = GameObject::Create("Eye")->AddComponent<engine::Camera>();
  }

  // The tests compare texture pointers, which relies on the bundle giving the same object for a
  // name on each load.
  Texture2D* Tex(const char* name) { return bundle_->LoadAsset<Texture2D>(name); }
  GameObject* Place(const char* piece) {
    // The loaded object is only the template; the tests work on a copy, so scripts and destruction
    // leave the template alone.
    auto* tpl = bundle_->LoadAsset<GameObject>(piece);
    EXPECT_NE(tpl, nullptr) << piece;
    return tpl ? engine::Instantiate(tpl) : nullptr;
  }
  // Runs `call` on the placed piece's component from Lua (`piece` is a global there).
  void CallFromLua(GameObject* piece, const std::string& call) {
    // Replaces the global of the previous call, so the last piece passed is the one scripts see.
    vm_->SetGlobal("piece", piece);
    Run("piece:GetComponent('PrefabLightmapData'):" + call);
  }
  static std::vector<Texture2D*> Installed() {
    std::vector<Texture2D*> out;
    // Keeps the list's order, since renderers refer to lightmaps by position.
    for (const engine::LightmapData& d : LightmapSettings::lightmaps()) out.push_back(d.lightmapColor());
    return out;
  }
  // What the last frame drew for the renderer of `object` (below `piece`).
  const engine::DrawRecord* Drawn(GameObject* piece, const char* object) {
    // Runs a frame itself, so a pending first frame or destruction takes effect here too. The
    // returned pointer leads into that frame's record; the tests finish reading it before they run
    // another frame.
    engine::Player::Step(kFrame);
    const engine::CameraPass* pass = engine::NullRenderer::Installed()->Frame(0)->PassOf(camera_);
    EXPECT_NE(pass, nullptr);
    // Held as the base type, to be compared with the renderer stored in the draw record.
    engine::Renderer* r = piece->transform()->Find(object)->gameObject()->GetComponent<engine::MeshRenderer>();
    if (pass)
      for (const engine::DrawRecord& d : pass->draws)
        if (d.renderer.get() == r) return &d;
    // Reached when the pass is missing or holds no draw of this renderer; callers must check for
    // null before they read the record.
    ADD_FAILURE() << object << " was not drawn";
    return nullptr;
  }

  // Not unloaded here: the base fixture's TearDown unloads the bundles.
  engine::AssetBundle* bundle_ = nullptr;
  engine::Camera* camera_ = nullptr;
};

TEST_F(LightmapsTest, APieceWithoutRendererEntriesChangesNothing) {
  // Mode and list start with values that installing "Bare" would change: it carries lightA, while
  // lightC is installed, and installing a piece sets NonDirectional.
  LightmapSettings::set_lightmapsMode(LightmapsMode::CombinedDirectional);
  engine::LightmapData before;
  before.set_lightmapColor(Tex("lightC"));
  LightmapSettings::set_lightmaps({before});
  GameObject* bare = Place("Bare");
  CallFromLua(bare, "SetLightmapping()");
  EXPECT_EQ(Installed(), (std::vector<Texture2D*>{Tex("lightC")}));
  EXPECT_EQ(LightmapSettings::lightmapsMode(), LightmapsMode::CombinedDirectional);
  // The renderer still has the index that stands for no lightmap.
  EXPECT_EQ(bare->transform()->Find("Stone")->gameObject()->GetComponent<engine::MeshRenderer>()->lightmapIndex(), -1);
}

TEST_F(LightmapsTest, ASecondPieceReplacesTheFirstPiecesLightmaps) {
  // Starts from another mode, so that the check after the call shows the piece setting it.
  LightmapSettings::set_lightmapsMode(LightmapsMode::CombinedDirectional);
  GameObject* cliff = Place("Cliff");
  CallFromLua(cliff, "SetLightmapping()");
  EXPECT_EQ(LightmapSettings::lightmapsMode(), LightmapsMode::NonDirectional);
  EXPECT_EQ(Installed(), (std::vector<Texture2D*>{Tex("lightA"), Tex("lightB")}));
  // Index 1 at (0.5, 0.5, 0.25, 0): the quarter of the second texture a quarter along u.
  const engine::DrawRecord* rock = Drawn(cliff, "Rock");
  ASSERT_NE(rock, nullptr);
  EXPECT_EQ(rock->lightmapIndex, 1);
  EXPECT_EQ(rock->lightmap.get(), Tex("lightB"));
  EXPECT_EQ(rock->lightmapScaleOffset, (Vector4{0.5f, 0.5f, 0.25f, 0}));
  const engine::DrawRecord* pebble = Drawn(cliff, "Pebble");
  ASSERT_NE(pebble, nullptr);
  EXPECT_EQ(pebble->lightmap.get(), Tex("lightA"));

  GameObject* bridge = Place("Bridge");
  CallFromLua(bridge, "SetLightmapping()");
  // One texture rather than three: a piece's list takes the place of the old one instead of being
  // added to it.
  EXPECT_EQ(Installed(), (std::vector<Texture2D*>{Tex("lightC")}));
  const engine::DrawRecord* plank = Drawn(bridge, "Plank");
  ASSERT_NE(plank, nullptr);
  EXPECT_EQ(plank->lightmap.get(), Tex("lightC"));
  EXPECT_EQ(plank->lightmapScaleOffset, (Vector4{0.25f, 0.25f, 0.5f, 0.5f}));
  // The cliff's renderers now index into the bridge's list: the pebble into its only texture,
  // the rock past its end.
  pebble = Drawn(cliff, "Pebble");
  ASSERT_NE(pebble, nullptr);
  // The pebble still has index 0, and that place in the list now holds the bridge's texture.
  EXPECT_EQ(pebble->lightmap.get(), Tex("lightC"));
  rock = Drawn(cliff, "Rock");
  ASSERT_NE(rock, nullptr);
  // The index stays 1 although the list has one entry; the draw then gets no texture instead of
  // failing.
  EXPECT_EQ(rock->lightmapIndex, 1);
  EXPECT_EQ(rock->lightmap.get(), nullptr);

  CallFromLua(bridge, "ClearLightmapping()");
  EXPECT_TRUE(Installed().empty());
}

TEST_F(LightmapsTest, AutoSetInstallsOnTheFirstFrameAndClearsOnDestruction) {
  GameObject* cliff = Place("Cliff");
  // Fills the list first, so that the hut's own installation shows up as a change.
  CallFromLua(cliff, "SetLightmapping()");
  GameObject* hut = Place("Hut");
  EXPECT_EQ(Installed(), (std::vector<Texture2D*>{Tex("lightA"), Tex("lightB")})) << "not before its first frame";
  // Creating the copy installs nothing; the hut's first frame does.
  engine::Player::Step(kFrame);
  EXPECT_EQ(Installed(), (std::vector<Texture2D*>{Tex("lightB")}));
  const engine::DrawRecord* wall = Drawn(hut, "Wall");
  ASSERT_NE(wall, nullptr);
  EXPECT_EQ(wall->lightmap.get(), Tex("lightB"));

  // Without autoSet, neither happens; scripts can switch it.
  GameObject* bridge = Place("Bridge");
  engine::Player::Step(kFrame);
  // The bridge has had its first frame, and the hut's texture is still there because autoSet is
  // off.
  EXPECT_EQ(Installed(), (std::vector<Texture2D*>{Tex("lightB")}));
  vm_->SetGlobal("piece", bridge);
  EXPECT_FALSE(Run("return piece:GetComponent('PrefabLightmapData').autoSet").at(0).AsBool());
  // Set after the bridge's first frame, so it can only affect what happens on destruction.
  Run("piece:GetComponent('PrefabLightmapData').autoSet = true");
  engine::World::Instance().Destroy(bridge);
  // Destroy takes effect as the frame runs, so the list is checked after a step.
  engine::Player::Step(kFrame);
  EXPECT_TRUE(Installed().empty()) << "the bridge's destruction cleared the list";

  // The list is already empty here; without a new entry the hut's destruction would leave nothing
  // to observe. Its texture is not the hut's, which shows that the clearing does not ask whose
  // lightmaps are installed.
  engine::LightmapData kept;
  kept.set_lightmapColor(Tex("lightA"));
  LightmapSettings::set_lightmaps({kept});
  engine::World::Instance().Destroy(hut);
  engine::Player::Step(kFrame);
  EXPECT_TRUE(Installed().empty()) << "any autoSet piece going empties the whole scene's list";
}

TEST_F(LightmapsTest, EntriesWithoutARendererAreSkippedWithOneWarning) {
  GameObject* broken = Place("Broken");
  // Destroyed at once, so entry 2 has lost its renderer before the script call. Entry 0 never had
  // one, which leaves entry 1, the beam, as the one that can be applied.
  engine::World::Instance().DestroyImmediate(
      broken->transform()->Find("Gone")->gameObject()->GetComponent<engine::MeshRenderer>());
  engine::LogCapture log;
  CallFromLua(broken, "SetLightmapping()");
  // Two entries are skipped but a single warning is expected, naming both.
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "PrefabLightmapData"), 1u);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "entries 0, 2")) << "names the entries it skipped";
  EXPECT_EQ(Installed(), (std::vector<Texture2D*>{Tex("lightC")})) << "the rest is installed";
  const engine::DrawRecord* beam = Drawn(broken, "Beam");
  ASSERT_NE(beam, nullptr);
  EXPECT_EQ(beam->lightmap.get(), Tex("lightC"));
  // The beam has its own values, so the skipped entry before it did not shift the others.
  EXPECT_EQ(beam->lightmapScaleOffset, (Vector4{0.5f, 1, 0, 0}));
}

}  // namespace
