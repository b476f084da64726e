// Skinned meshes: bind poses and bone weights in the ".mesh" format (through the real pack tool
// and bundles), and baking a skinned renderer's pose into a static mesh.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetDecoder.h"
#include "engine/assets/Instantiate.h"
#include "engine/assets/ObjectTree.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Mesh.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "support/PackTool.h"
#include "support/TempDir.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Three vertices: one on bone 0 (at the origin), one on bone 1 (bound at y 2), one shared half
// and half. Bind poses are the inverse of each bone's world matrix when bound.
constexpr const char* kArm = R"({"vertices": [[1,0,0], [0,3,0], [0,1,0]],
  "normals": [[0,0,1], [1,0,0], [0,0,1]], "uv": [[0,0], [1,0], [0,1]], "colors": [[1,0,0,1], [0,1,0,1], [0,0,1,1]],
  "triangles": [0, 1, 2],
  "bindposes": [[1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1], [1,0,0,0, 0,1,0,-2, 0,0,1,0, 0,0,0,1]],
  "boneWeights": [[[0, 1]], [[1, 1]], [[0, 0.5], [1, 0.5]]]})";

// The braces hold two iterators, which select the range constructor, so the characters are copied
// and the text need not outlive the result.
std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

// Decodes a mesh and gives it to the world, so the pointer returned is not the caller's to delete.
// Returns null if the result is not a mesh; an AssetError from the decoder passes through.
Mesh* DecodeMesh(std::string_view json) {
  DecodedAsset a = DecodeAsset(AssetKind::Mesh, Bytes(json), "arm", nullptr);
  if (!dynamic_cast<Mesh*>(a.object.get())) return nullptr;
  // The type was checked before the release, so on a mismatch the decoded asset still owns and
  // frees its object. Here the released pointer goes straight into the new owner.
  return World::Instance().Keep(std::unique_ptr<Mesh>(static_cast<Mesh*>(a.object.release())));
}

// Compares per axis with a tolerance, since a pose goes through matrices and a turn of 90 degrees
// leaves rounding errors.
void ExpectNear(const Vector3& got, const Vector3& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

// Builds a model with two bones below it and a skinned renderer on the model itself. Bone 1 stands
// at y 2, the place its bind pose undoes, so each test starts out in the bind pose and a bake
// would give the source vertices back.
class SkinnedMeshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ProcessState::ResetAll();
    mesh_ = DecodeMesh(kArm);
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the mesh
    // without checking it again.
    ASSERT_NE(mesh_, nullptr);
    GameObject* model = GameObject::Create("Model");
    bone0_ = GameObject::Create("Bone0")->transform();
    bone1_ = GameObject::Create("Bone1")->transform();
    bone0_->SetParent(model->transform(), false);
    bone1_->SetParent(model->transform(), false);
    bone1_->set_localPosition({0, 2, 0});
    skin_ = model->AddComponent<SkinnedMeshRenderer>();
    skin_->set_sharedMesh(mesh_);
    // The place in this list is the bone index that the weights and bind poses use, so the order
    // must match the JSON.
    skin_->set_bones({bone0_, bone1_});
  }
  void TearDown() override { ProcessState::ResetAll(); }

  // The objects behind these pointers belong to the world, not to the fixture. A new fixture is
  // made for each test, so SetUp fills them afresh.
  Mesh* mesh_ = nullptr;
  Transform* bone0_ = nullptr;
  Transform* bone1_ = nullptr;
  SkinnedMeshRenderer* skin_ = nullptr;
};

TEST_F(SkinnedMeshTest, TheSkinningFieldsDecode) {
  ASSERT_EQ(mesh_->bindposes().size(), 2u);
  // The row [0, 1, 0, -2] takes y 2 to 2 - 2 = 0. If the sixteen numbers were read as columns, the
  // -2 would land in the last row, which this multiplication ignores, and the point would stay at
  // y 2.
  EXPECT_EQ(mesh_->bindposes()[1].MultiplyPoint3x4({0, 2, 0}), (Vector3{0, 0, 0})) << "rows as written";
  ASSERT_EQ(mesh_->boneWeights().size(), 3u);
  EXPECT_EQ(mesh_->boneWeights()[1].boneIndex[0], 1);
  // Exact comparison works because 0.5 has an exact binary form.
  EXPECT_EQ(mesh_->boneWeights()[2].weight[1], 0.5f);
  EXPECT_EQ(mesh_->boneWeights()[2].weight[2], 0.0f) << "unused slots weigh nothing";
  EXPECT_TRUE(mesh_->skinned());
  Mesh copy(*mesh_);
  EXPECT_EQ(copy.boneWeights(), mesh_->boneWeights()) << "a copy keeps its skin";
}

TEST_F(SkinnedMeshTest, MalformedSkinningNamesItsField) {
  struct Case {
    const char* json;
    // A part of the error message that has to appear, giving the field and the index at fault.
    const char* names;
  };
  // Each input is broken in one way, so that no other complaint can come first. Where weights are
  // tried out against a bind pose there is just one, which makes 0 the only valid bone: 1 and -1
  // fall on either side of it.
  const Case cases[] = {
      {R"({"vertices": [[0,0,0]], "bindposes": [[1,0,0,0]]})", "bindposes[0] must be 16 numbers"},
      {R"({"vertices": [[0,0,0]], "bindposes": {}})", "\"bindposes\" must be an array"},
      {R"({"vertices": [[0,0,0], [1,0,0]], "bindposes": [[1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1]], "boneWeights": [[[0, 1]]]})",
       "\"boneWeights\" has 1 entries for 2 vertices"},
      {R"({"vertices": [[0,0,0]], "boneWeights": [[[0, 1]]]})", "boneWeights[0][0] names bone 0, but there are 0 bind poses"},
      {R"({"vertices": [[0,0,0]], "bindposes": [[1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1]], "boneWeights": [[[1, 1]]]})",
       "boneWeights[0][0] names bone 1"},
      {R"({"vertices": [[0,0,0]], "bindposes": [[1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1]], "boneWeights": [[[-1, 1]]]})",
       "boneWeights[0][0] names bone -1"},
      {R"({"vertices": [[0,0,0]], "bindposes": [[1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1]], "boneWeights": [[[0, -0.5]]]})",
       "boneWeights[0][0] has a negative weight"},
      {R"({"vertices": [[0,0,0]], "bindposes": [[1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1]], "boneWeights": [[[0, 0]]]})",
       "boneWeights[0] weighs nothing"},
      {R"({"vertices": [[0,0,0]], "bindposes": [[1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1]], "boneWeights": [[]]})",
       "boneWeights[0] must be 1 to 4"},
      {R"({"vertices": [[0,0,0]], "bindposes": [[1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1]], "boneWeights": [[[0,1],[0,0],[0,0],[0,0],[0,0]]]})",
       "boneWeights[0] must be 1 to 4"},
      {R"({"vertices": [[0,0,0]], "bindposes": [[1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1]], "boneWeights": [[[0.5, 1]]]})",
       "boneWeights[0][0] must be [bone, weight]"},
      {R"({"vertices": [[0,0,0]], "bindposes": [[1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1]], "boneWeights": [[[0]]]})",
       "boneWeights[0][0] must be [bone, weight]"},
  };
  for (const Case& c : cases) {
    try {
      DecodeAsset(AssetKind::Mesh, Bytes(c.json), "Bad", nullptr);
      // Reached only if the decoder accepted the input without throwing.
      ADD_FAILURE() << "accepted " << c.json;
    } catch (const AssetError& e) {
      EXPECT_NE(std::string(e.what()).find(c.names), std::string::npos) << e.what();
      // The name given to the decoder has to be in the message as well, so that the asset can be
      // found among many.
      EXPECT_NE(std::string(e.what()).find("'Bad'"), std::string::npos) << e.what();
    }
  }
}

TEST_F(SkinnedMeshTest, TheSetterRefusesWeightsThatCannotBeDrawn) {
  const std::vector<BoneWeight> before = mesh_->boneWeights();
  BoneWeight negative;
  negative.weight[0] = -1;
  BoneWeight badIndex;
  badIndex.boneIndex[3] = -2;
  // The first list has two entries for three vertices. The other two have the right length and
  // fail by content, one through a weight of -1, the other through an index of -2 in the last
  // slot, so slots beyond the first are checked too.
  for (const std::vector<BoneWeight>& list :
       {std::vector<BoneWeight>(2), std::vector<BoneWeight>(3, negative), std::vector<BoneWeight>(3, badIndex)}) {
    EXPECT_FALSE(mesh_->set_boneWeights(list));
    EXPECT_EQ(mesh_->boneWeights(), before);
  }
  // An empty list is the one length that need not match the vertex count; it turns skinning off.
  EXPECT_TRUE(mesh_->set_boneWeights({})) << "no weights: not skinned";
  EXPECT_FALSE(mesh_->skinned());
}

TEST_F(SkinnedMeshTest, ABakeTakesTheBonesPoseIntoTheRenderersSpace) {
  struct Case {
    const char* what;
    Vector3 bone1Position;
    Vector3 bone1Euler;
    Vector3 modelPosition;
    Vector3 vertices[3];
    // The expected normal of vertex 1, which hangs wholly on bone 1 and so takes its full turn.
    Vector3 normal1;
  };
  // In "bone 1 turned", vertex 1 at (0, 3, 0) goes through the bind pose to (0, 1, 0), is turned
  // to (-1, 0, 0) and lands at (-1, 2, 0) once the bone's position is added. Vertex 2 stays at (0,
  // 1, 0) by bone 0 and goes to (1, 2, 0) by bone 1; half of each gives (0.5, 1.5, 0). Moving a
  // bone leaves normals alone, turning it does not.
  const Case cases[] = {
      {"bind pose", {0, 2, 0}, {0, 0, 0}, {0, 0, 0}, {{1, 0, 0}, {0, 3, 0}, {0, 1, 0}}, {1, 0, 0}},
      {"bone 1 moved", {1, 2, 0}, {0, 0, 0}, {0, 0, 0}, {{1, 0, 0}, {1, 3, 0}, {0.5f, 1, 0}}, {1, 0, 0}},
      {"bone 1 turned", {0, 2, 0}, {0, 0, 90}, {0, 0, 0}, {{1, 0, 0}, {-1, 2, 0}, {0.5f, 1.5f, 0}}, {0, 1, 0}},
      // The whole model moved: in the renderer's own space nothing changes.
      {"model moved", {0, 2, 0}, {0, 0, 0}, {5, 0, 7}, {{1, 0, 0}, {0, 3, 0}, {0, 1, 0}}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    // All three values are set in each round, because the cases share one model and would
    // otherwise inherit the previous pose.
    bone1_->set_localPosition(c.bone1Position);
    bone1_->set_localEulerAngles(c.bone1Euler);
    // The bones are children of the model, so they move along with the renderer.
    skin_->transform()->set_position(c.modelPosition);
    Mesh baked("baked");
    ASSERT_TRUE(skin_->BakeMesh(baked)) << c.what;
    ASSERT_EQ(baked.vertexCount(), 3) << c.what;
    for (int i = 0; i < 3; ++i) ExpectNear(baked.vertices()[static_cast<size_t>(i)], c.vertices[i], std::string(c.what) + ", vertex " + std::to_string(i));
    ExpectNear(baked.normals()[1], c.normal1, std::string(c.what) + ", normal 1");
    EXPECT_EQ(baked.uv(), mesh_->uv()) << c.what;
    EXPECT_EQ(baked.colors(), mesh_->colors()) << c.what;
    EXPECT_EQ(baked.triangles(), mesh_->triangles()) << c.what;
    EXPECT_FALSE(baked.skinned()) << "a bake is a static mesh";
    // In the turned case the top is 2 while the source mesh reaches 3, so bounds copied from the
    // source would fail here.
    EXPECT_NEAR(baked.bounds().max().y, std::max({c.vertices[0].y, c.vertices[1].y, c.vertices[2].y}), 1e-5f)
        << c.what << ": bounds of the baked vertices";
  }
  EXPECT_EQ(mesh_->vertices()[1], (Vector3{0, 3, 0})) << "the source mesh is left alone";
}

TEST_F(SkinnedMeshTest, BonesThatAreMissingBakeUnposedWithOneWarning) {
  bone0_->set_localPosition({4, 0, 0});  // would move vertex 0 if the skin could be used
  struct Case {
    const char* what;
    bool destroyBone;  // two bones, the second destroyed after it was set; else one bone for two
  };
  for (const Case& c : {Case{"one bone for two", false}, Case{"a destroyed bone", true}}) {
    // A new renderer for each case: the single warning is expected per renderer, not once per
    // process.
    SkinnedMeshRenderer* skin = GameObject::Create(c.what)->AddComponent<SkinnedMeshRenderer>();
    skin->set_sharedMesh(mesh_);
    if (c.destroyBone) {
      Transform* gone = GameObject::Create("Gone")->transform();
      skin->set_bones({bone0_, gone});
      // Destroyed after the list was set, so the list has the right length but its second bone is
      // gone.
      World::Instance().DestroyImmediate(gone->gameObject());
    } else {
      skin->set_bones({bone0_});
    }
    LogCapture log;
    // Two bakes, both of which succeed with the source vertices, but only one warning in total.
    for (int bake = 0; bake < 2; ++bake) {
      Mesh baked("baked");
      ASSERT_TRUE(skin->BakeMesh(baked)) << c.what;
      EXPECT_EQ(baked.vertices(), mesh_->vertices()) << c.what << ": unposed";
    }
    EXPECT_EQ(log.Count(LogLevel::Warning, "names bones that are missing"), 1u) << c.what;
  }
}

TEST_F(SkinnedMeshTest, ARendererWithoutMeshBakesNothing) {
  Mesh out("out");
  // One odd vertex marks the target, so a bake that cleared or filled it would be noticed.
  out.set_vertices({{9, 9, 9}});
  skin_->set_sharedMesh(nullptr);
  EXPECT_FALSE(skin_->BakeMesh(out));
  EXPECT_EQ(out.vertexCount(), 1) << "left as it was";
  // A mesh without weights is copied as it is.
  Mesh plain("plain");
  plain.set_vertices({{1, 2, 3}});
  skin_->set_sharedMesh(&plain);
  ASSERT_TRUE(skin_->BakeMesh(out));
  EXPECT_EQ(out.vertices(), (std::vector<Vector3>{{1, 2, 3}}));
}

TEST_F(SkinnedMeshTest, ASkinnedModelFromAPackedBundleBakes) {
  TempDir src, out;
  // Both files go into one bundle; the prefab refers to the mesh by its name without the
  // extension.
  src.Write("bundles.json", R"({"Models/Arm": ["arm.mesh", "ArmModel.prefab"]})");
  src.Write("arm.mesh", kArm);
  // The bones are named as references to the children further down, and Bone1 is saved at y 2 to
  // agree with its bind pose.
  src.Write("ArmModel.prefab", R"({"name": "Arm", "components": [{"type": "SkinnedMeshRenderer",
      "sharedMesh": {"asset": "arm"}, "rootBone": {"ref": "Bone0", "component": "Transform"},
      "bones": [{"ref": "Bone0", "component": "Transform"}, {"ref": "Bone1", "component": "Transform"}]}],
    "children": [{"name": "Bone0"}, {"name": "Bone1", "components": [{"type": "Transform", "localPosition": [0, 2, 0]}]}]})");
  PackRun run = RunPack({"bundles", src.path().string(), out.path().string()});
  ASSERT_EQ(run.status, 0) << run.output;
  // The bundle is listed as "Models/Arm" but its file is looked up in lower case.
  AssetBundle* bundle = AssetBundle::LoadFromFile((out / "models/arm").string());
  ASSERT_NE(bundle, nullptr);
  auto* arm = bundle->LoadAsset<GameObject>("ArmModel");
  ASSERT_NE(arm, nullptr);
  GameObject* placed = Instantiate(arm);
  auto* skin = placed->GetComponent<SkinnedMeshRenderer>();
  ASSERT_NE(skin, nullptr);
  ASSERT_EQ(skin->bones().size(), 2u);
  ASSERT_NE(skin->bones()[1], nullptr);
  // The bone is reached through the placed object's own list, so this also shows that the
  // references survived packing and instantiating. A shift of 3 along z moves vertex 1 by all of
  // it and vertex 2, half on each bone, by 1.5.
  skin->bones()[1]->set_localPosition({0, 2, 3});
  Mesh baked("baked");
  ASSERT_TRUE(skin->BakeMesh(baked));
  ExpectNear(baked.vertices()[1], {0, 3, 3}, "vertex 1 follows its packed bone");
  ExpectNear(baked.vertices()[2], {0, 1, 1.5f}, "vertex 2 halfway");
}

TEST_F(SkinnedMeshTest, ThePackRefusesMalformedSkinningNamingFileAndField) {
  struct Case {
    const char* text;
    const char* field;
  };
  // One bind pose of three numbers instead of sixteen, and one weight naming bone 3 where only
  // bone 0 exists.
  const Case cases[] = {
      {R"({"vertices": [[0,0,0]], "bindposes": [[1,0,0]]})", "bindposes[0]"},
      {R"({"vertices": [[0,0,0]], "bindposes": [[1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1]], "boneWeights": [[[3, 1]]]})",
       "boneWeights[0][0] names bone 3"},
  };
  for (const Case& c : cases) {
    TempDir src, out;
    // The broken mesh shares its bundle with a good one, so the last check shows that one bad file
    // keeps the whole bundle from being written.
    src.Write("bundles.json", R"({"Models/Arm": ["arm.mesh", "skins/broken.mesh"]})");
    src.Write("arm.mesh", kArm);
    src.Write("skins/broken.mesh", c.text);
    PackRun run = RunPack({"bundles", src.path().string(), out.path().string()});
    EXPECT_NE(run.status, 0) << c.text;
    EXPECT_NE(run.output.find("skins/broken.mesh"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(c.field), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(out / "models/arm")) << "nothing written";
  }
}

}  // namespace
