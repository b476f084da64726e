// What scripts read and write of the render state (renderers, their materials and lightmaps,
// meshes), checked against the engine's own objects.
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/ProcessState.h"
#include "engine/core/World.h"
#include "engine/render/LightmapSettings.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "script/LuaState.h"
#include "tests/script/ScriptTestUtil.h"

namespace {

using engine::Vector2;
using engine::Vector4;

// Each test starts with one renderer whose lightmap and material are set from C++, seen by scripts
// as the global r. The raw pointers do not own anything: the engine holds the objects until the
// next reset.
class RenderStateApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ProcessState::ResetAll();
    go = engine::GameObject::Create("Rock");
    renderer = go->AddComponent<engine::MeshRenderer>();
    // These names decide what HasProperty answers later: "_Glow" is there and "_Nope" is not.
    shader = engine::Shader::Register("Test/Lit", {"_Color", "_MainTex", "_Glow"});
    // Keep takes over the unique_ptr and returns a plain pointer, so the material stays alive with
    // the world and must not be deleted here.
    material = engine::World::Instance().Keep(std::make_unique<engine::Material>(shader));
    material->set_name("RockMat");
    renderer->set_sharedMaterial(material);
    renderer->set_lightmapIndex(2);
    // Fractions such as 0.125 are exact in binary, so they print in Lua and compare in C++ without
    // rounding.
    renderer->set_lightmapScaleOffset({0.5f, 0.25f, 0.125f, 0});
    // The machine is created only after the reset and the engine objects, and the global is set
    // last because it needs both.
    vm.emplace();
    vm->SetGlobal("r", script::Value(renderer));
  }
  void TearDown() override {
    // An optional is used so that the machine can be closed here, before the reset takes away the
    // engine objects its values refer to.
    vm.reset();
    engine::ProcessState::ResetAll();
  }
  std::string Eval(const char* code) { return scripttest::EvalString(*vm, code); }

  engine::GameObject* go = nullptr;
  engine::MeshRenderer* renderer = nullptr;
  engine::Shader* shader = nullptr;
  engine::Material* material = nullptr;
  std::optional<script::LuaState> vm;
};

TEST_F(RenderStateApiTest, ARenderersLightmapAndMaterialsReadAndWriteTheEnginesState) {
  // Joining everything into one string lets a single comparison cover ten values. table.concat
  // accepts only strings and numbers, which is why the boolean goes through tostring.
  EXPECT_EQ(Eval(R"(
    local so = r.lightmapScaleOffset
    return table.concat({r.lightmapIndex, so.x, so.y, so.z, so.w, r.sharedMaterial.name, r.sharedMaterial.shader.name,
                         #r.sharedMaterials, tostring(r.enabled), r.sortingOrder}, " "))"),
            "2 0.5 0.25 0.125 0 RockMat Test/Lit 1 true 0");
  scripttest::Eval(*vm, "r.lightmapIndex = 5 r.lightmapScaleOffset = Vector4.New(1, 1, 0.5, 0.5) r.sortingOrder = 3");
  EXPECT_EQ(renderer->lightmapIndex(), 5);
  EXPECT_EQ(renderer->lightmapScaleOffset(), (Vector4{1, 1, 0.5f, 0.5f}));
  EXPECT_EQ(renderer->sortingOrder(), 3);

  // The renderer's own copy: changed through the script, the shared material stays as it was.
  EXPECT_EQ(Eval(R"(
    local m = r.material
    m.mainTextureOffset = Vector2.New(0.25, 0.5)
    m:SetFloat("_Glow", 2)
    m.color = Color.New(1, 0, 0, 1)
    return table.concat({m.name, tostring(m == r.material), tostring(m:HasProperty("_Glow")),
                         tostring(m:HasProperty("_Nope")), m:GetFloat("_Glow"), m:GetTextureOffset("_MainTex").y}, " "))"),
            "RockMat (Instance) true true false 2 0.5");
  // Returns the copy that the script's first read of r.material made, not a further one; the
  // values checked below would otherwise be missing.
  engine::Material* own = renderer->material();
  ASSERT_NE(own, material);
  EXPECT_EQ(own->mainTextureOffset(), (Vector2{0.25f, 0.5f}));
  EXPECT_EQ(own->GetFloat("_Glow"), 2);
  EXPECT_EQ(own->color().r, 1);
  // The shared material still has its untouched offset and a glow of 0, so the script's writes
  // went to the copy alone.
  EXPECT_EQ(material->mainTextureOffset(), (Vector2{0, 0}));
  EXPECT_EQ(material->GetFloat("_Glow"), 0);

  // A value of the wrong type, or a missing argument as in the next line, has to raise an error
  // that names the member, so that a script's author can find the call.
  EXPECT_NE(scripttest::ScriptError(*vm, "r.lightmapIndex = 'x'").find("lightmapIndex"), std::string::npos);
  EXPECT_NE(scripttest::ScriptError(*vm, "r.material:SetFloat(1)").find("SetFloat"), std::string::npos);
}

TEST_F(RenderStateApiTest, AMeshReadsAsItsEngineObjectHoldsIt) {
  auto* skinned = go->AddComponent<engine::SkinnedMeshRenderer>();
  engine::Mesh* mesh = engine::World::Instance().Keep(std::make_unique<engine::Mesh>("Tri"));
  mesh->set_vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  mesh->set_colors({{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}});
  // The indices refer to the three vertices set above, so those come first. If the list were
  // refused, the script below would have nothing to read, so the test stops here.
  ASSERT_TRUE(mesh->set_triangles({0, 2, 1}));
  skinned->set_sharedMesh(mesh);
  vm->SetGlobal("s", script::Value(skinned));
  // Lua lists count from 1: vertices[2] is (1, 0, 0) with x 1, and colors[3] is the blue one with
  // b 1. The triangle indices are data and keep counting from 0, so they read 0,2,1.
  EXPECT_EQ(Eval(R"(
    local m = s.sharedMesh
    return table.concat({m.name, m.vertexCount, m.vertices[2].x, m.colors[3].b, table.concat(m.triangles, ",")}, " "))"),
            "Tri 3 1 1 0,2,1");
}

}  // namespace

namespace {

TEST_F(RenderStateApiTest, FogLightmapsFiltersAndRenderTexturesAreTheEnginesOwn) {
  scripttest::Eval(*vm, R"(
    RenderSettings.fog = true
    RenderSettings.fogMode = RenderSettings.FogMode.Linear
    RenderSettings.fogColor = Color.New(0.25, 0.5, 0.75, 1)
    RenderSettings.fogStartDistance = 10
    RenderSettings.fogEndDistance = 80
  )");
  // A reference to the engine's settings, read after the script has written them.
  const engine::FogSettings& fog = engine::RenderSettings::fogSettings();
  EXPECT_TRUE(fog.enabled);
  EXPECT_EQ(fog.mode, engine::FogMode::Linear);
  EXPECT_EQ(fog.color.b, 0.75f);
  EXPECT_EQ(fog.startDistance, 10);
  EXPECT_EQ(fog.endDistance, 80);
  engine::RenderSettings::set_fogDensity(0.125f);
  // The density travels the other way, set in C++ and read in Lua. The mode reaches scripts as a
  // plain number, 1 for Linear.
  EXPECT_EQ(Eval("return RenderSettings.fogDensity .. ' ' .. RenderSettings.fogMode"), "0.125 1");
  EXPECT_NE(scripttest::ScriptError(*vm, "RenderSettings.fogMode = 7").find("no fog mode 7"), std::string::npos);
  EXPECT_EQ(engine::RenderSettings::fogMode(), engine::FogMode::Linear) << "a refused mode leaves the mode";
  // The stored 0.2 is a float and Lua compares doubles, so equality would fail; a small difference
  // is allowed.
  EXPECT_EQ(Eval("return tostring(math.abs(RenderSettings.ambientLight.r - 0.2) < 1e-6)"), "true")
      << "a fresh process's ambient light";
  scripttest::Eval(*vm, "RenderSettings.ambientLight = Color.New(0.5, 0.25, 0, 1)");
  EXPECT_EQ(engine::RenderSettings::ambientLight().g, 0.25f);

  auto* map = engine::World::Instance().Keep(std::make_unique<engine::Texture2D>(4, 4));
  map->set_name("Lightmap-0");
  vm->SetGlobal("map", script::Value(map));
  // The second entry is left without a texture on purpose: it must keep its place in the list,
  // giving a length of 2, and read back as nil.
  scripttest::Eval(*vm, R"(
    local d = LightmapData.New()
    d.lightmapColor = map
    LightmapSettings.lightmaps = { d, LightmapData.New() }
    LightmapSettings.lightmapsMode = LightmapSettings.LightmapsMode.CombinedDirectional
  )");
  ASSERT_EQ(engine::LightmapSettings::lightmaps().size(), 2u);
  // The engine counts lightmaps from 0, so this is the entry that Lua reads as lightmaps[1] below.
  EXPECT_EQ(engine::LightmapSettings::ColorAt(0), map);
  EXPECT_EQ(engine::LightmapSettings::lightmapsMode(), engine::LightmapsMode::CombinedDirectional);
  EXPECT_EQ(Eval("return LightmapSettings.lightmaps[1].lightmapColor.name .. ' ' .. #LightmapSettings.lightmaps .. ' ' .. "
                 "tostring(LightmapSettings.lightmaps[2].lightmapColor)"),
            "Lightmap-0 2 nil");

  auto* mesh = engine::World::Instance().Keep(std::make_unique<engine::Mesh>("Quad"));
  auto* filter = go->AddComponent<engine::MeshFilter>();
  vm->SetGlobal("mesh", script::Value(mesh));
  scripttest::Eval(*vm, "GameObject.Find('Rock'):GetComponent('MeshFilter').mesh = mesh");
  // Assigning mesh from a script stores that same mesh in the filter, with no copy made.
  EXPECT_EQ(filter->sharedMesh(), mesh);
  EXPECT_EQ(Eval("local f = GameObject.Find('Rock'):GetComponent('MeshFilter') return f.sharedMesh.name .. ' ' .. f.mesh.name"),
            "Quad Quad");

  // IsCreated comes before Create in the list, so the texture is first reported as not created and
  // then as created: making the object does not create it.
  EXPECT_EQ(Eval("local t = RenderTexture.New(256, 128, 24) t.name = 'Shadow' return table.concat({t.width, t.height, t.depth, t.name, "
                 "tostring(t:IsCreated()), tostring(t:Create())}, ' ')"),
            "256 128 24 Shadow false true");
  // A depth outside the accepted set is refused when the texture is made, with the bad value in
  // the message.
  EXPECT_NE(scripttest::ScriptError(*vm, "RenderTexture.New(8, 8, 5)").find("0, 16, 24 or 32 bits, not 5"), std::string::npos);
}

}  // namespace
