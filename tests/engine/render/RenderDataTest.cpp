/*
 * Exercises shaders, materials, textures, renderers and meshes through their public calls, without
 * drawing a frame. The process state is reset around each test, so registered shaders and created
 * objects are not meant to carry over. Textures, meshes and source materials mostly live on the
 * stack and are handed over by address; what a renderer or material does when such an object dies
 * or is copied is a large part of what is checked. The image tests encode pixels, decode the bytes
 * into a texture of another size and compare, and require a refused decode to leave the texture as
 * it was.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/ProcessState.h"
#include "engine/core/World.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "support/TempDir.h"

// A JPEG encoder of the test's own, to have JPEG bytes to decode.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

using namespace engine;

namespace {

// The reset runs before as well as after, so a test depends neither on what earlier tests in the
// process left nor on an earlier test having cleaned up.
class RenderDataTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::ProcessState::ResetAll(); }
  void TearDown() override { engine::ProcessState::ResetAll(); }
};

TEST_F(RenderDataTest, ShadersAreFoundByTheirExactName) {
  Shader* diffuse = Shader::Find("Mobile/Diffuse");
  ASSERT_NE(diffuse, nullptr);
  EXPECT_EQ(diffuse->name(), "Mobile/Diffuse");
  // The lookup is case-sensitive, and an unknown name gives null instead of a substitute shader.
  EXPECT_EQ(Shader::Find("mobile/diffuse"), nullptr);
  EXPECT_EQ(Shader::Find("Custom/Water"), nullptr);
  Shader* water = Shader::Register("Custom/Water", {"_WaveTex"});
  EXPECT_EQ(Shader::Find("Custom/Water"), water);
  // Registering a taken name returns the shader already there. This second call lists no
  // properties, yet _WaveTex is still declared afterwards, so the first list is kept.
  EXPECT_EQ(Shader::Register("Custom/Water"), water);
  EXPECT_TRUE(water->DeclaresProperty("_WaveTex"));
}

TEST_F(RenderDataTest, ACopiedMaterialHasTheSameValuesAndChangesApart) {
  Texture2D tex(2, 2);
  Material original(Shader::Find("Standard"));
  original.set_name("Rock");
  original.set_color({1, 0, 0, 1});
  original.SetFloat("_Glossiness", 0.5f);
  original.SetVector("_Wind", {1, 2, 3, 4});
  Matrix4x4 m;
  m.Set(0, 3, 7);
  original.SetMatrix("ShadowMatrix", m);
  original.SetTexture("_MainTex", &tex);
  original.SetTextureOffset("_MainTex", {0.5f, 0});
  original.SetTextureScale("_MainTex", {2, 2});
  original.EnableKeyword("FOG_ON");
  original.set_renderQueue(3000);

  // The copy constructor does the work under test. The copy is deleted by hand at the end, while
  // the original and the texture both refer to are still alive.
  auto* copy = new Material(original);
  EXPECT_EQ(copy->name(), "Rock");
  EXPECT_EQ(copy->shader(), original.shader());
  EXPECT_EQ(copy->color(), (Color{1, 0, 0, 1}));
  EXPECT_FLOAT_EQ(copy->GetFloat("_Glossiness"), 0.5f);
  EXPECT_EQ(copy->GetVector("_Wind"), (Vector4{1, 2, 3, 4}));
  EXPECT_FLOAT_EQ(copy->GetMatrix("ShadowMatrix").Get(0, 3), 7);
  EXPECT_EQ(copy->mainTexture(), &tex) << "textures are shared, not copied";
  EXPECT_EQ(copy->mainTextureOffset(), (Vector2{0.5f, 0}));
  EXPECT_EQ(copy->mainTextureScale(), (Vector2{2, 2}));
  EXPECT_TRUE(copy->IsKeywordEnabled("FOG_ON"));
  EXPECT_EQ(copy->renderQueue(), 3000);

  // One plain value and one value tied to a texture name are changed, since either kind could be
  // shared by mistake.
  copy->set_color({0, 1, 0, 1});
  copy->SetTextureOffset("_MainTex", {0, 0.25f});
  EXPECT_EQ(original.color(), (Color{1, 0, 0, 1}));
  EXPECT_EQ(original.mainTextureOffset(), (Vector2{0.5f, 0}));
  delete copy;
}

TEST_F(RenderDataTest, UnsetPropertiesReadAsNeutralValues) {
  Material mat(Shader::Find("Unlit/Color"));
  // A getter needs neither a declaration nor an earlier set. The neutral scale is (1, 1), not
  // zero, because a scale multiplies and must leave texture coordinates as they are.
  EXPECT_EQ(mat.GetColor("_Nothing"), Color::clear());
  EXPECT_FLOAT_EQ(mat.GetFloat("_Nothing"), 0);
  EXPECT_EQ(mat.GetTexture("_Nothing"), nullptr);
  EXPECT_EQ(mat.GetTextureScale("_Nothing"), (Vector2{1, 1}));
  EXPECT_TRUE(mat.HasProperty("_Color")) << "declared by the shader";
  // A property counts as present when the shader declares it or the material has had it set.
  // _MainTex is neither here, while _Extra gets in by being set.
  EXPECT_FALSE(mat.HasProperty("_MainTex"));
  mat.SetFloat("_Extra", 1);
  EXPECT_TRUE(mat.HasProperty("_Extra"));
  Ref<Texture2D> dead;
  {
    Texture2D tex(1, 1);
    // The texture dies at the end of this block while the material still refers to it, so the read
    // below goes through a reference whose target is gone.
    mat.set_mainTexture(&tex);
    dead = &tex;
  }
  EXPECT_EQ(mat.mainTexture(), nullptr) << "a destroyed texture reads as none";
}

TEST_F(RenderDataTest, ReadingARenderersMaterialGivesItItsOwnCopyOnce) {
  Material shared(Shader::Find("Standard"));
  shared.set_name("Skin");
  Material second(Shader::Find("Diffuse"));
  auto* a = GameObject::Create("a")->AddComponent<MeshRenderer>();
  auto* b = GameObject::Create("b")->AddComponent<MeshRenderer>();
  EXPECT_EQ(a->material(), nullptr) << "no material, no copy";
  // Two slots are filled, so that material(), which works on slot 0, can be told apart from
  // materials(), which works on the whole list.
  a->set_sharedMaterials({&shared, &second});
  b->set_sharedMaterial(&shared);

  EXPECT_EQ(a->sharedMaterial(), &shared) << "reading the shared material copies nothing";
  // This first read copies the shared material and puts the copy into slot 0. From then on
  // sharedMaterial() returns the copy too, so a pointer to the original has to be kept elsewhere
  // if it is still wanted.
  Material* own = a->material();
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, &shared);
  EXPECT_EQ(own->name(), "Skin (Instance)");
  EXPECT_EQ(a->sharedMaterial(), own);
  EXPECT_EQ(a->material(), own) << "the copy is made once";
  own->set_color({0, 0, 1, 1});
  EXPECT_NE(shared.color(), own->color());
  EXPECT_EQ(b->sharedMaterial(), &shared) << "other renderers keep the shared one";

  // Slot 0 already holds its own copy and keeps it. Slot 1 gets one now, recognised by having
  // another address than `second` but the same shader.
  std::vector<Material*> all = a->materials();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0], own);
  EXPECT_NE(all[1], &second);
  EXPECT_EQ(all[1]->shader(), second.shader());

  a->set_material(&second);
  EXPECT_EQ(a->sharedMaterial(), &second);
  // The reference is taken while the copy is still alive and turns null when it is destroyed, so
  // its lifetime can be tested without touching a dangling pointer.
  Ref<Material> copy = own;
  DestroyImmediate(a);
  EXPECT_FALSE(copy) << "a renderer's copies go with it";
}

TEST_F(RenderDataTest, SkinnedRenderersKeepMeshAndBones) {
  GameObject* root = GameObject::Create("root");
  GameObject* bone = GameObject::Create("bone");
  bone->transform()->SetParent(root->transform());
  auto* smr = root->AddComponent<SkinnedMeshRenderer>();
  Mesh mesh("body");
  smr->set_sharedMesh(&mesh);
  // A null entry is allowed and keeps its place in the list.
  smr->set_bones({bone->transform(), nullptr});
  smr->set_rootBone(bone->transform());
  EXPECT_EQ(smr->sharedMesh(), &mesh);
  EXPECT_EQ(smr->bones(), (std::vector<Transform*>{bone->transform(), nullptr}));
  DestroyImmediate(bone);
  EXPECT_EQ(smr->rootBone(), nullptr);
  // The destroyed bone reads as null in its own slot and the list stays two long, so the indexes
  // of the other bones do not shift.
  EXPECT_EQ(smr->bones(), (std::vector<Transform*>{nullptr, nullptr}));
}

TEST_F(RenderDataTest, PngRoundTripKeepsPixelsAndOrientation) {
  Texture2D tex(3, 2);
  // The marked pixels sit in opposite corners and differ in colour, so a flip along either axis
  // would show. PNG stores its top row first, while y 0 here is the bottom row.
  tex.SetPixel(0, 0, {1, 0, 0, 1});        // bottom left
  tex.SetPixel(2, 1, {0, 0, 1, 0.5f});     // top right
  tex.SetPixel32(1, 1, {10, 20, 30, 40});
  std::vector<uint8_t> png = tex.EncodeToPNG();
  // A PNG signature is eight bytes, so a longer result holds more than the signature.
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(std::memcmp(png.data(), "\x89PNG", 4), 0);

  // The size starts out wrong on purpose: the decode has to resize the texture to 3 x 2.
  Texture2D back(64, 64);
  ASSERT_TRUE(back.LoadImage(png)) << back.lastError();
  EXPECT_EQ(back.width(), 3);
  EXPECT_EQ(back.height(), 2);
  EXPECT_EQ(back.GetPixels32(), tex.GetPixels32());
  EXPECT_EQ(back.GetPixel32(0, 0), (Color32{255, 0, 0, 255}));
  // The alpha of 0.5 becomes 0.5 * 255 = 127.5, rounded up to 128.
  EXPECT_EQ(back.GetPixel32(2, 1), (Color32{0, 0, 255, 128}));
  EXPECT_EQ(back.GetPixel32(9, 9), back.GetPixel32(2, 1)) << "reads clamp to the edge";
  // An image without pixels encodes to no bytes, so an empty result has to be expected by callers.
  EXPECT_TRUE(Texture2D(0, 0).EncodeToPNG().empty());
}

TEST_F(RenderDataTest, JpegDecodesAndGarbageIsRefused) {
  // 8x8, left half white, right half black.
  std::vector<uint8_t> rgb(8 * 8 * 3);
  // Rows are packed with three bytes a pixel: x 4 in row 1 starts at (1 * 8 + 4) * 3 = 36 and is
  // black, x 3 just before it is white.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      for (int c = 0; c < 3; ++c) rgb[static_cast<size_t>((y * 8 + x) * 3 + c)] = x < 4 ? 255 : 0;
  std::vector<uint8_t> jpeg;
  // The writer hands over its output in pieces, so the callback appends. A lambda that becomes a C
  // function pointer cannot capture, hence the vector travels as the context pointer.
  stbi_write_jpg_to_func(
      [](void* ctx, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(ctx);
        if (size <= 0) return;
        // Grown and copied rather than inserted: GCC 12 warns falsely about the insert when optimising.
        const size_t at = out->size();
        // The old size is read before growing, because it is the offset where this piece belongs.
        out->resize(at + static_cast<size_t>(size));
        std::memcpy(out->data() + at, data, static_cast<size_t>(size));
      },
      &jpeg, 8, 8, 3, rgb.data(), 100);
  ASSERT_FALSE(jpeg.empty());
  Texture2D tex(64, 64);
  ASSERT_TRUE(tex.LoadImage(jpeg)) << tex.lastError();
  EXPECT_EQ(tex.width(), 8);
  EXPECT_EQ(tex.height(), 8);
  // JPEG loses detail, so the levels are compared with a margin, in the columns farthest from the
  // edge between x 3 and x 4. JPEG carries no alpha, which therefore reads as 255.
  EXPECT_GT(tex.GetPixel32(0, 4).r, 240);
  EXPECT_LT(tex.GetPixel32(7, 4).r, 15);
  EXPECT_EQ(tex.GetPixel32(7, 4).a, 255);

  // No bytes, the start of another format, and a JPEG cut off after 20 bytes, which begins
  // correctly but has no picture to decode.
  const std::vector<std::vector<uint8_t>> garbage = {{}, {'G', 'I', 'F', '8'}, std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 20)};
  for (auto& bytes : garbage) {
    Texture2D keep(2, 3);
    keep.SetPixel32(1, 1, {1, 2, 3, 4});
    EXPECT_FALSE(keep.LoadImage(bytes));
    EXPECT_FALSE(keep.lastError().empty());
    EXPECT_EQ(keep.width(), 2);
    EXPECT_EQ(keep.GetPixel32(1, 1), (Color32{1, 2, 3, 4})) << "a failed decode changes nothing";
  }
}

// A side over the limit is refused before any pixel is allocated; the header alone gives the size.
TEST_F(RenderDataTest, ImageSidesAreCapped) {
  // The limit itself has to pass and one more has to fail, with width and height tried separately
  // so that neither check can stand in for the other.
  for (auto [w, h, fits] : {std::tuple{Texture2D::kMaxSide, 1, true}, std::tuple{Texture2D::kMaxSide + 1, 1, false},
                            std::tuple{1, Texture2D::kMaxSide + 1, false}}) {
    const std::vector<uint8_t> png = Texture2D(w, h).EncodeToPNG();
    int readW = 0, readH = 0;
    EXPECT_EQ(Texture2D::ImageSize(png, readW, readH), fits);
    if (fits) {
      // The sizes are compared only after a success; nothing is expected of them after a refusal.
      EXPECT_EQ(std::pair(readW, readH), std::pair(w, h));
    }
    Texture2D tex(1, 1);
    EXPECT_EQ(tex.LoadImage(png), fits) << w << " x " << h;
    EXPECT_EQ(tex.width(), fits ? w : 1);
  }
  int w = 0, h = 0;
  const std::vector<uint8_t> words = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
  EXPECT_FALSE(Texture2D::ImageSize(words, w, h));
  EXPECT_FALSE(Texture2D::ImageSize({}, w, h));
}

TEST_F(RenderDataTest, MeshesRefuseTrianglesOutsideTheirVertices) {
  Mesh mesh;
  mesh.set_vertices({{0, 0, 0}, {2, 0, 0}, {0, 3, -1}});
  EXPECT_TRUE(mesh.set_triangles({0, 1, 2}));
  // Three vertices allow indexes 0 to 2, so 3 is refused; two indexes are refused because they
  // make no whole triangle. A refused list is dropped as a whole and the earlier one stays.
  EXPECT_FALSE(mesh.set_triangles({0, 1, 3}));
  EXPECT_FALSE(mesh.set_triangles({0, 1}));
  EXPECT_EQ(mesh.triangles(), (std::vector<int>{0, 1, 2}));
  mesh.RecalculateBounds();
  // The box is taken per axis: x from 0 to 2, y from 0 to 3, z from -1 to 0. Neither corner has to
  // be a vertex.
  EXPECT_EQ(mesh.bounds().min(), (Vector3{0, 0, -1}));
  EXPECT_EQ(mesh.bounds().max(), (Vector3{2, 3, 0}));
}

}  // namespace
