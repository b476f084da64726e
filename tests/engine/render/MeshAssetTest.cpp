// Meshes as assets: the ".mesh" kind through the real pack tool and bundles, its checks, and a
// packed mesh drawn through a mesh filter.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleWriter.h"
#include "engine/assets/AssetDecoder.h"
#include "engine/assets/Instantiate.h"
#include "engine/assets/ObjectTree.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/ProcessState.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/NullRenderer.h"
#include "support/PackTool.h"
#include "support/TempDir.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Follows mesh JSON from text to draw call and checks where bad data is stopped. Colour lists are
// tried on a Mesh directly, and malformed text goes straight to DecodeAsset, which throws an
// AssetError. Other tests write source files to a temporary directory, run the pack tool on them
// and load the resulting bundle, or write a bundle by hand to get bad data past the tool. This
// quad is the valid mesh they share: four vertices with one normal, uv and colour each, and two
// triangles over them.
constexpr const char* kQuad = R"({"vertices": [[0,0,0], [1,0,0], [1,1,0], [0,1,0]],
  "normals": [[0,0,-1], [0,0,-1], [0,0,-1], [0,0,-1]], "uv": [[0,0], [1,0], [1,1], [0,1]],
  "colors": [[1,0,0,1], [0,1,0,1], [0,0,1,1], [1,1,1,1]], "triangles": [0, 1, 2, 0, 2, 3]})";

// Copies the characters without a terminating zero, since the decoder and the bundle writer take
// raw bytes.
std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

class MeshAssetTest : public ::testing::Test {
 protected:
  void SetUp() override { ProcessState::ResetAll(); }
  void TearDown() override { ProcessState::ResetAll(); }
};

TEST_F(MeshAssetTest, ColoursAreNoneOrOnePerVertex) {
  Mesh mesh("m");
  mesh.set_vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  const std::vector<Color> three(3, Color{1, 0, 0, 1});
  ASSERT_TRUE(mesh.set_colors(three));
  struct Case {
    size_t count;
    bool taken;
  };
  // The refused counts come first, so the mesh still holds its three red colours when three blue
  // ones replace them. The last row then clears the list.
  for (const Case& c : {Case{2, false}, Case{4, false}, Case{1, false}, Case{3, true}, Case{0, true}}) {
    // A copy, so that the comparison below is with the colours as they were before the call.
    const std::vector<Color> before = mesh.colors();
    const bool taken = mesh.set_colors(std::vector<Color>(c.count, Color{0, 0, 1, 1}));
    EXPECT_EQ(taken, c.taken) << c.count << " colours";
    EXPECT_EQ(mesh.colors().size(), c.taken ? c.count : before.size()) << c.count << " colours";
    if (!c.taken) {
      EXPECT_EQ(mesh.colors(), before) << "a refused list keeps the old colours";
    }
  }
}

// Each row breaks one rule and gives a piece of text the error must contain. For example,
// triangles [0, 1, 3] over three vertices fail at entry 2, because the valid indices are 0 to 2,
// so the message has to say triangles[2].
TEST_F(MeshAssetTest, MalformedMeshesNameTheirField) {
  struct Case {
    const char* json;
    const char* names;
  };
  const Case cases[] = {
      {"{nope", "not valid JSON"},
      {"[1, 2]", "JSON object"},
      {R"({"vertices": {}})", "\"vertices\""},
      {R"({"vertices": [[0, 0]]})", "vertices[0]"},
      {R"({"vertices": [[0, 0, "z"]]})", "vertices[0]"},
      {R"({"vertices": [[0, 0, 0]], "normals": [[0, 0, 1], [0, 0, 1]]})", "\"normals\" has 2 entries for 1 vertices"},
      {R"({"vertices": [[0, 0, 0], [1, 0, 0]], "uv": [[0, 0]]})", "\"uv\" has 1 entries for 2 vertices"},
      {R"({"vertices": [[0, 0, 0], [1, 0, 0]], "colors": [[1, 0, 0, 1]]})", "\"colors\" has 1 entries for 2 vertices"},
      {R"({"vertices": [[0, 0, 0]], "colors": [[1, 0, 0]]})", "colors[0]"},
      {R"({"vertices": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "triangles": [0, 1]})", "not a multiple of 3"},
      {R"({"vertices": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "triangles": [0, 1, 3]})", "triangles[2]"},
      {R"({"vertices": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "triangles": [0, -1, 2]})", "triangles[1]"},
      {R"({"vertices": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "triangles": [0, 1.5, 2]})", "triangles[1]"},
  };
  for (const Case& c : cases) {
    try {
      DecodeAsset(AssetKind::Mesh, Bytes(c.json), "Bad", nullptr);
      // Reached only if the decoder did not throw. It records the failure and lets the remaining
      // rows run.
      ADD_FAILURE() << "accepted " << c.json;
    } catch (const AssetError& e) {
      EXPECT_NE(std::string(e.what()).find(c.names), std::string::npos) << e.what();
      // The asset name passed to the decoder must appear in quotes, so that a message can be
      // traced to its asset.
      EXPECT_NE(std::string(e.what()).find("'Bad'"), std::string::npos) << e.what();
    }
  }
  DecodedAsset empty = DecodeAsset(AssetKind::Mesh, Bytes("{}"), "Empty", nullptr);
  EXPECT_EQ(dynamic_cast<Mesh*>(empty.get())->vertexCount(), 0) << "every list may be left out";
}

TEST_F(MeshAssetTest, APackedMeshLoadsFromItsBundleAndIsDrawnThroughItsFilter) {
  TempDir src, out;
  // The manifest maps a bundle name to its source files. The bundle is written under the name in
  // lower case, which is why it is loaded from level/props below.
  src.Write("bundles.json", R"({"Level/Props": ["quad.mesh", "Crate.prefab"]})");
  src.Write("quad.mesh", kQuad);
  // The prefab refers to the mesh by its name without the extension. The two share a bundle, so
  // the reference can be resolved when the prefab loads.
  src.Write("Crate.prefab", R"({"name": "Crate", "components": [
      {"type": "MeshFilter", "sharedMesh": {"asset": "quad"}}, {"type": "MeshRenderer"}]})");
  PackRun run = RunPack({"bundles", src.path().string(), out.path().string()});
  ASSERT_EQ(run.status, 0) << run.output;

  AssetBundle* bundle = AssetBundle::LoadFromFile((out / "level/props").string());
  ASSERT_NE(bundle, nullptr);
  // This overload takes the type as a string and returns a more general pointer, so the cast also
  // checks that a Mesh came back.
  auto* mesh = dynamic_cast<Mesh*>(bundle->LoadAsset("quad", "Mesh"));
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->vertexCount(), 4);
  EXPECT_EQ(mesh->triangles(), (std::vector<int>{0, 1, 2, 0, 2, 3}));
  // Entry 2 has its own colour and uv in the quad, so a list that was shifted or reordered on the
  // way through the bundle would show here.
  EXPECT_EQ(mesh->colors()[2], (Color{0, 0, 1, 1}));
  EXPECT_EQ(mesh->uv()[2], (Vector2{1, 1}));
  // The JSON holds no bounds, so these must have been worked out from the vertices.
  EXPECT_EQ(mesh->bounds().max(), (Vector3{1, 1, 0}));

  auto* crate = bundle->LoadAsset<GameObject>("Crate");
  ASSERT_NE(crate, nullptr);
  GameObject* placed = Instantiate(crate);
  // Instantiate copies the object but not its mesh: the copy's filter points at the very mesh
  // loaded above.
  EXPECT_EQ(placed->GetComponent<MeshFilter>()->sharedMesh(), mesh);
  Camera* cam = GameObject::Create("cam")->AddComponent<Camera>();
  Player::Step(1.0f / 30);
  const CameraPass* pass = NullRenderer::Installed()->Frame(0)->PassOf(cam);
  ASSERT_NE(pass, nullptr);
  // Both the loaded prefab and its copy carry a MeshRenderer, yet only the placed copy may reach
  // the pass.
  ASSERT_EQ(pass->draws.size(), 1u) << "the template itself is not drawn";
  EXPECT_EQ(pass->draws[0].renderer.get(), placed->GetComponent<MeshRenderer>());
  EXPECT_EQ(pass->draws[0].mesh.get(), mesh);
}

TEST_F(MeshAssetTest, ThePackRefusesAMalformedMeshNamingFileAndField) {
  struct Case {
    const char* text;
    const char* field;
  };
  const Case cases[] = {
      {R"({"vertices": [[0,0,0], [1,0,0]], "colors": [[1,1,1,1]]})", "\"colors\""},
      {R"({"vertices": [[0,0,0], [1,0,0], [0,1,0]], "triangles": [0, 1, 7]})", "triangles[2]"},
      {R"({"vertices": [[0,0,0], [1,0,0], [0,1,0]],)", "not valid JSON"},
  };
  for (const Case& c : cases) {
    TempDir src, out;
    // A valid mesh is listed before the broken one, so the checks below also show that its success
    // leaves no partial output behind.
    src.Write("bundles.json", R"({"Level/Props": ["good.mesh", "meshes/broken.mesh"]})");
    src.Write("good.mesh", kQuad);
    src.Write("meshes/broken.mesh", c.text);
    PackRun run = RunPack({"bundles", src.path().string(), out.path().string()});
    // The exit status has to report the failure, and the output has to name the file with its
    // folder as well as the field.
    EXPECT_NE(run.status, 0) << c.text;
    EXPECT_NE(run.output.find("meshes/broken.mesh"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(c.field), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(out / "level/props")) << "nothing written";
    EXPECT_FALSE(fs::exists(out / "PublishAssets")) << "nothing written";
  }
}

TEST_F(MeshAssetTest, AMalformedMeshInABundleFailsItsLoadWithAnAssetError) {
  // A bundle from elsewhere, not checked by our pack tool.
  TempDir dir;
  const std::string bad = R"({"vertices": [[0,0,0], [1,0,0]], "colors": [[1,1,1,1]]})";
  // The writer stores the bytes as given, without decoding them, which is how a malformed mesh can
  // get into a bundle here.
  AssetBundleWriter::Write(dir / "props", "props",
                           {{"bad.mesh", AssetKind::Mesh, Bytes(bad)}, {"good.mesh", AssetKind::Mesh, Bytes(kQuad)}});
  AssetBundle* bundle = AssetBundle::LoadFromFile((dir / "props").string());
  ASSERT_NE(bundle, nullptr);
  // Capturing has to begin before the load, or the error it logs would be missed.
  LogCapture log;
  // Where DecodeAsset throws, loading from a bundle returns null and logs the error, so a caller
  // has to check the pointer.
  EXPECT_EQ(bundle->LoadAsset("bad", "Mesh"), nullptr);
  // The message is layered: the file name in the bundle, then the mesh name without its extension,
  // then the decoder's own complaint about the field.
  EXPECT_TRUE(log.Contains(LogLevel::Error, "the asset 'bad.mesh': mesh 'bad': \"colors\" has 1 entries for 2 vertices"))
      << (log.Texts(LogLevel::Error).empty() ? "no error" : log.Texts(LogLevel::Error).front());
  EXPECT_NE(bundle->LoadAsset("good", "Mesh"), nullptr) << "the rest of the bundle still loads";
}

}  // namespace
