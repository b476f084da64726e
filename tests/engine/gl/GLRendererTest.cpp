// The OpenGL backend on Mesa's software rasteriser, offscreen: what a frame's passes turn
// into on the screen image, checked pixel by pixel where the value is known and against
// stored images for the whole picture.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/GoldenImage.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/RawImage.h"
#include "engine/render/Shader.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/render/gl/GLRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/render/gl/GlyphAtlas.h"

using namespace engine;

namespace {

// Gives each test a freshly reset engine, a 64 x 48 screen and an offscreen renderer installed as
// the render backend. A test builds a small scene with the helpers, runs Player::Step to draw a
// frame, then reads the pixels back through Screenshot. Warnings and errors logged meanwhile are
// collected, so a test can also check what was reported and how often.
class GLRendererTest : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so the tests use gl_ without
  // checking it. TearDown still runs in that case.
  void SetUp() override {
    ProcessState::ResetAll();
    Screen::SetResolution(64, 48);
    std::string error;
    auto gl = GLRenderer::CreateOffscreen(error);
    ASSERT_NE(gl, nullptr) << error;
    // The raw pointer has to be taken before the move below, which hands ownership to the backend
    // slot and leaves gl empty.
    gl_ = gl.get();
    RenderBackend::Install(std::move(gl));
    // The sink captures this and writes into the fixture's vectors, so it must be removed before
    // the fixture is destroyed. The text arrives as a view and is copied into a string to outlast
    // the call.
    sink_ = Log::AddSink([this](LogLevel level, std::string_view text) {
      if (level == LogLevel::Warning) warnings_.emplace_back(text);
      if (level == LogLevel::Error) errors_.emplace_back(text);
    });
  }
  // The sink goes first, as it points into this fixture. The font path is set through a static
  // call, not on this test's renderer, so it is put back for the tests that follow. The engine
  // state is reset while the backend is still installed, and gl_ must not be used once the backend
  // has been replaced.
  void TearDown() override {
    Log::RemoveSink(sink_);
    GLRenderer::SetFontPath(GlyphAtlas::kDefaultFontPath);
    ProcessState::ResetAll();
    RenderBackend::Install(nullptr);
  }

  std::unique_ptr<Texture2D> Screenshot() {
    // Starts at 0 x 0 because ReadScreen gives the texture the screen's size; the resolution test
    // reads the width and height back from it. Row 0 is the bottom of the screen.
    auto shot = std::make_unique<Texture2D>(0, 0);
    gl_->ReadScreen(*shot);
    return shot;
  }
  static Camera* MakeCamera(const Color& background) {
    auto* cam = GameObject::Create("camera")->AddComponent<Camera>();
    cam->set_backgroundColor(background);
    cam->set_orthographic(true);
    // The orthographic size is half the visible height, so 2 world units cover the 48 rows, 24
    // pixels to a unit. From z -10, an object at z 0 is 10 units away, which the fog test counts
    // on.
    cam->set_orthographicSize(1);
    cam->transform()->set_position({0, 0, -10});
    return cam;
  }
  // The position is the offset of the image's centre from the centre of its parent, in pixels. At
  // (-12, 0) with size 32 x 16 on the 64 x 48 screen, the centre falls on (20, 24), and the image
  // covers x 4..36 and y 16..32.
  static Image* MakeImage(Component* parent, const std::string& name, Vector2 position, Vector2 size) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(parent->transform(), false);
    auto* img = go->AddComponent<Image>();
    img->rectTransform()->set_sizeDelta(size);
    img->rectTransform()->set_anchoredPosition(position);
    return img;
  }
  // A texture of w x h pixels from rows given bottom first.
  static std::unique_ptr<Texture2D> MakeTexture(int w, int h, const std::vector<Color32>& pixels) {
    auto t = std::make_unique<Texture2D>(w, h);
    t->SetPixels32(pixels);
    // Point sampling keeps each texel one flat colour when it is stretched over many pixels. With
    // smoothing, the pixels checked between texel centres would hold mixtures.
    t->set_filterMode(FilterMode::Point);
    return t;
  }
  // A quad of 2 x 2 world units around the origin, facing a camera that looks along +z.
  static void MakeQuad(Mesh& mesh) {
    // The corners run bottom left, top left, top right, bottom right, and the uv list follows the
    // same order, so the texture stands upright. The two triangles share the diagonal from corner
    // 0 to corner 2 and both wind clockwise as this camera sees them; reordering the indices could
    // turn one of them away from it.
    mesh.set_vertices({{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}});
    mesh.set_uv({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    mesh.set_triangles({0, 1, 2, 2, 3, 0});
  }
  // The mesh and the material are passed on by pointer, so the caller keeps both alive for every
  // frame that draws them. The renderer is returned so that a test can move its object.
  MeshRenderer* MakeRenderer(Mesh& mesh, Material* material) {
    GameObject* go = GameObject::Create("mesh");
    go->AddComponent<MeshFilter>()->set_sharedMesh(&mesh);
    auto* r = go->AddComponent<MeshRenderer>();
    r->set_sharedMaterial(material);
    return r;
  }
  static void ExpectPixel(const Texture2D& shot, int x, int y, Color32 want, const char* what) {
    const Color32 got = shot.GetPixel32(x, y);
    // A channel may be off by 2 either way, since half of 255 may round to 127 or 128: a wanted
    // 128 accepts 126 to 130. Alpha is not compared.
    const auto near = [](int a, int b) { return a - b <= 2 && b - a <= 2; };
    EXPECT_TRUE(near(got.r, want.r) && near(got.g, want.g) && near(got.b, want.b))
        << what << " at " << x << "," << y << ": " << int(got.r) << "," << int(got.g) << "," << int(got.b)
        << ", want " << int(want.r) << "," << int(want.g) << "," << int(want.b);
  }

  // Pixels of the shot inside x0..x1, y0..y1 (ends excluded) that differ from `background`.
  static int CountInked(const Texture2D& shot, int x0, int y0, int x1, int y1, Color32 background) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const Color32 p = shot.GetPixel32(x, y);
        // The comparison adds 0 or 1. It is exact, without the tolerance of ExpectPixel, so faint
        // pixels at a glyph's edge count as ink too.
        n += p.r != background.r || p.g != background.g || p.b != background.b;
      }
    return n;
  }
  Text* MakeText(const std::string& content) {
    Canvas* canvas = GameObject::Create("canvas")->AddComponent<Canvas>();
    GameObject* go = GameObject::Create("label");
    go->transform()->SetParent(canvas->transform(), false);
    auto* text = go->AddComponent<Text>();
    // The rectangle is as wide as the screen, so ink that keeps to the middle columns gets there
    // through the text's alignment and not through the label's edges.
    text->rectTransform()->set_sizeDelta({64, 20});
    text->set_fontSize(16);
    text->set_color(Color(1, 1, 1, 1));
    text->set_text(content);
    return text;
  }

  // Borrowed from the installed backend, which owns the renderer; valid until TearDown.
  GLRenderer* gl_ = nullptr;
  int sink_ = 0;
  // Filled by the log sink in the order of logging, starting after the renderer was created.
  std::vector<std::string> warnings_, errors_;
};

TEST_F(GLRendererTest, SpriteWithAlphaOverTheCameraBackgroundBlendsAndSortsCanvases) {
  MakeCamera(Color(0, 0, 1, 1));
  // Left half opaque green, right half red at half alpha.
  const Color32 green{0, 255, 0, 255}, halfRed{255, 0, 0, 128};
  auto tex = MakeTexture(2, 1, {green, halfRed});
  // Each texel is stretched over 16 columns: green covers x 4..20 and red x 20..36. The checks at
  // x 10 and x 30 therefore sit well inside one colour.
  Sprite sprite("sprite", tex.get(), Rect(0, 0, 2, 1));

  Canvas* top = GameObject::Create("top")->AddComponent<Canvas>();
  top->set_sortingOrder(1);
  Canvas* below = GameObject::Create("below")->AddComponent<Canvas>();
  MakeImage(below, "sprite", {-12, 0}, {32, 16})->set_sprite(&sprite);
  // A white square at half alpha over the sprite's right end, from the canvas sorted above
  // though made first.
  Image* veil = MakeImage(top, "veil", {12, 0}, {16, 16});
  veil->set_color(Color(1, 1, 1, 0.5f));
  // Step draws the frame as well as updating the objects, so the scene has to be complete before
  // it and the screen is read only after it.
  Player::Step(1.0f / 30);

  auto shot = Screenshot();
  // The sprite spans x 4..36 and y 16..32; the veil x 36..52.
  ExpectPixel(*shot, 2, 24, {0, 0, 255, 255}, "background");
  ExpectPixel(*shot, 10, 24, green, "opaque sprite half");
  // An alpha of 128 out of 255 is about 0.502: red gives 255 * 0.502 = 128, and the blue behind
  // keeps 255 * 0.498 = 127.
  ExpectPixel(*shot, 30, 24, {128, 0, 127, 255}, "half-alpha red over blue");
  // White at 0.5 lifts red and green from 0 to about 128, while blue stays 255 because both layers
  // are full in it.
  ExpectPixel(*shot, 44, 24, {128, 128, 255, 255}, "half-alpha white over blue");
  ExpectPixel(*shot, 44, 40, {0, 0, 255, 255}, "above the veil");
  EXPECT_TRUE(golden::MatchesGolden(*shot, "sprite_alpha"));
  // Each canvas holds one image, and clearing to the camera's background does not count as a draw
  // call.
  EXPECT_EQ(gl_->lastFrameDrawCalls(), 2) << "one batch per canvas";
}

TEST_F(GLRendererTest, ImagesSharingATextureDrawInOneCall) {
  MakeCamera(Color(0, 0, 0, 1));
  auto tex = MakeTexture(1, 1, {{255, 255, 255, 255}});
  auto other = MakeTexture(1, 1, {{255, 0, 0, 255}});
  Sprite a("a", tex.get(), Rect(0, 0, 1, 1)), b("b", other.get(), Rect(0, 0, 1, 1));
  Canvas* canvas = GameObject::Create("canvas")->AddComponent<Canvas>();
  // Ten images in a row with one texture make a single batch. Their centres are 4 pixels apart and
  // they are 2 wide, so they do not overlap.
  for (int i = 0; i < 10; ++i) MakeImage(canvas, "img", {float(i * 4 - 20), 0}, {2, 2})->set_sprite(&a);
  MakeImage(canvas, "other", {0, 10}, {2, 2})->set_sprite(&b);
  // Uses the first texture again, but after an image with another one. Batches keep the drawing
  // order, so this one cannot join the first ten even though nothing overlaps: a run of ten, then
  // b, then a again makes 3 calls.
  MakeImage(canvas, "again", {0, -10}, {2, 2})->set_sprite(&a);
  Player::Step(1.0f / 30);
  EXPECT_EQ(gl_->lastFrameDrawCalls(), 3);
}

TEST_F(GLRendererTest, MeshDrawsItsMaterialsTextureScrolledByTheOffset) {
  MakeCamera(Color(0, 0, 0, 1));
  // Columns red, green, blue, white; repeated, so an offset of a quarter moves each one left.
  const Color32 red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
  auto tex = MakeTexture(4, 1, {red, green, blue, white});
  Mesh quad("quad");
  MakeQuad(quad);
  Material material(Shader::Find("Unlit/Texture"));
  material.set_mainTexture(tex.get());
  // At x 14 the quad's u is (14 - 8) / 48 = 0.125; the offset makes it 0.375, which lies in the
  // second texel, green. At x 50 it is 0.875 + 0.25 = 1.125, which wraps to 0.125, red.
  material.set_mainTextureOffset({0.25f, 0});
  MakeRenderer(quad, &material);
  Player::Step(1.0f / 30);

  // The camera sees 2 units of height over 48 pixels: the quad fills y 0..48, x 8..56.
  auto shot = Screenshot();
  ExpectPixel(*shot, 4, 24, {0, 0, 0, 255}, "left of the quad");
  ExpectPixel(*shot, 14, 24, green, "first column");
  ExpectPixel(*shot, 26, 24, blue, "second column");
  ExpectPixel(*shot, 38, 24, white, "third column");
  ExpectPixel(*shot, 50, 24, red, "fourth column, wrapped");
  EXPECT_TRUE(golden::MatchesGolden(*shot, "mesh_scrolled"));

  // Colour and scale: the texture at half its width, tinted.
  material.set_mainTextureOffset({0, 0});
  // With half the scale the quad shows only u 0..0.5, so each texel is 24 pixels wide. At x 14 u
  // is 0.0625, red, and at x 38 it is 0.3125, green.
  material.set_mainTextureScale({0.5f, 1});
  // The tint multiplies the texel, so 255 * 0.5 gives the 128 wanted below.
  material.SetColor("_Color", Color(0.5f, 0.5f, 0.5f, 1));
  Player::Step(1.0f / 30);
  shot = Screenshot();
  ExpectPixel(*shot, 14, 24, {128, 0, 0, 255}, "tinted red, stretched");
  ExpectPixel(*shot, 38, 24, {0, 128, 0, 255}, "tinted green, stretched");
}

TEST_F(GLRendererTest, TextureChangesReachTheScreen) {
  MakeCamera(Color(0, 0, 0, 1));
  auto tex = MakeTexture(1, 1, {{255, 0, 0, 255}});
  Mesh quad("quad");
  MakeQuad(quad);
  Material material(Shader::Find("Unlit/Texture"));
  material.set_mainTexture(tex.get());
  MakeRenderer(quad, &material);
  Player::Step(1.0f / 30);
  ExpectPixel(*Screenshot(), 32, 24, {255, 0, 0, 255}, "first upload");
  // The texture is changed in place after it was drawn once, and nothing else tells the renderer.
  // The pointer in the material stays the same, so a copy cached by pointer alone would still show
  // red.
  tex->SetPixel32(0, 0, {0, 255, 0, 255});
  Player::Step(1.0f / 30);
  ExpectPixel(*Screenshot(), 32, 24, {0, 255, 0, 255}, "after SetPixel32");
}

TEST_F(GLRendererTest, UnknownShaderDrawsMagentaWithOneWarning) {
  MakeCamera(Color(0, 0, 0, 1));
  Mesh quad("quad");
  MakeQuad(quad);
  // The shader is registered by name with one property, but the renderer has no program for it,
  // which leads to the magenta fallback.
  Material odd(Shader::Register("Custom/Glow", {"_Color"}));
  MakeRenderer(quad, &odd);
  // A second object with the same material, one unit behind the first. Two objects over two frames
  // use the shader four times, so a warning per draw or per frame would show up in the count.
  MakeRenderer(quad, &odd)->transform()->set_position({0, 0, 1});
  Player::Step(1.0f / 30);
  Player::Step(1.0f / 30);
  ExpectPixel(*Screenshot(), 32, 24, {255, 0, 255, 255}, "fallback");
  // Fatal, because the next line indexes the first warning.
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_NE(warnings_[0].find("Custom/Glow"), std::string::npos) << warnings_[0];
}

TEST_F(GLRendererTest, ScreenFollowsTheResolutionAndNoCameraLeavesItBlack) {
  Player::Step(1.0f / 30);
  auto shot = Screenshot();
  EXPECT_EQ(shot->width(), 64);
  ExpectPixel(*shot, 10, 10, {0, 0, 0, 255}, "no camera");
  // The resolution changes between two frames, so the renderer has to resize its screen image
  // before it draws the second one.
  Screen::SetResolution(20, 10);
  MakeCamera(Color(1, 0, 0, 1));
  Player::Step(1.0f / 30);
  shot = Screenshot();
  EXPECT_EQ(shot->width(), 20);
  EXPECT_EQ(shot->height(), 10);
  // The far corner of the 20 x 10 screen, which shows that the clear covers the new size up to its
  // last pixel.
  ExpectPixel(*shot, 19, 9, {255, 0, 0, 255}, "cleared to the camera's colour");
}

TEST_F(GLRendererTest, TextDrawsLatinAndChineseGlyphsCentredInItsRectangle) {
  MakeCamera(Color(0, 0, 0, 1));
  Text* text = MakeText("Hi");
  Player::Step(1.0f / 30);
  auto shot = Screenshot();
  const Color32 black{0, 0, 0, 255};
  // The label spans y 14..34; two Latin letters of 16 pixels stay near the middle.
  EXPECT_GT(CountInked(*shot, 22, 14, 42, 34, black), 20);
  // The columns left out, 20..44, are the middle 24 of 64. Text starting at the label's left edge
  // would leave ink in the first 20 and fail here.
  EXPECT_EQ(CountInked(*shot, 0, 0, 20, 48, black), 0) << "left of the centred text";
  EXPECT_EQ(CountInked(*shot, 44, 0, 64, 48, black), 0) << "right of the centred text";

  // Each character takes three UTF-8 bytes. The same Text object is changed, so the next frame has
  // to lay it out afresh and add glyphs it has not drawn before.
  text->set_text("\xe4\xb8\xad\xe6\x96\x87");  // two Chinese characters
  Player::Step(1.0f / 30);
  shot = Screenshot();
  const int wide = CountInked(*shot, 0, 14, 64, 34, black);
  EXPECT_GT(wide, 40) << "the font covers Chinese";
  EXPECT_EQ(CountInked(*shot, 0, 0, 64, 10, black), 0) << "below the label";
  // The streamed message is evaluated only when the check fails, so front() is not called on an
  // empty vector.
  EXPECT_TRUE(errors_.empty()) << errors_.front();
}

TEST_F(GLRendererTest, AFontThatCannotBeReadIsReportedOnceAndTextIsLeftOut) {
  // The renderer already exists at this point, so the test relies on the font being opened later
  // than CreateOffscreen. TearDown restores the default path.
  GLRenderer::SetFontPath("/nonexistent/font.ttf");
  MakeCamera(Color(0, 0, 0, 1));
  MakeText("Hi");
  Player::Step(1.0f / 30);
  // The second frame tries to draw the same text again; the failure must not be logged a second
  // time.
  Player::Step(1.0f / 30);
  EXPECT_EQ(CountInked(*Screenshot(), 0, 0, 64, 48, {0, 0, 0, 255}), 0);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].find("/nonexistent/font.ttf"), std::string::npos) << errors_[0];
}

TEST_F(GLRendererTest, FogOfThePassBlendsMeshesByTheirDistance) {
  MakeCamera(Color(0, 0, 0, 1));
  auto tex = MakeTexture(1, 1, {{255, 0, 0, 255}});
  Mesh quad("quad");
  MakeQuad(quad);
  Material material(Shader::Find("Unlit/Texture"));
  material.set_mainTexture(tex.get());
  MakeRenderer(quad, &material);
  RenderSettings::set_fogColor(Color(0, 0, 1, 1));
  RenderSettings::set_fogMode(FogMode::Linear);
  struct Case {
    bool on;
    float start, end;  // the quad's middle is 10 units from the camera
    Color32 want;
  };
  // Linear fog keeps (end - distance) / (end - start) of the mesh's colour, limited to 0..1. At
  // distance 10, the range 0..5 is already passed and gives pure fog, 20..30 has not begun and
  // gives none, and 0..20 gives (20 - 10) / 20 = 0.5, an even mix of red and blue. The first case
  // has the range of full fog but with fog off, so the range alone must change nothing.
  const Case cases[] = {
      {false, 0, 5, {255, 0, 0, 255}},
      {true, 0, 5, {0, 0, 255, 255}},
      {true, 20, 30, {255, 0, 0, 255}},
      {true, 0, 20, {128, 0, 128, 255}},
  };
  for (const Case& c : cases) {
    RenderSettings::set_fog(c.on);
    RenderSettings::set_fogStartDistance(c.start);
    RenderSettings::set_fogEndDistance(c.end);
    Player::Step(1.0f / 30);
    ExpectPixel(*Screenshot(), 32, 24, c.want, c.on ? "fog on" : "fog off");
  }
}

TEST_F(GLRendererTest, ACameraWithATargetDrawsIntoTheTextureThatAnImageThenShows) {
  RenderTexture target(32, 32, 16);
  Camera* cam = MakeCamera(Color(0, 1, 0, 1));
  cam->set_orthographicSize(2);  // the quad fills the middle half of the texture
  // The only camera now draws into the texture, so whatever appears on the screen comes from the
  // canvas.
  cam->set_targetTexture(&target);
  auto tex = MakeTexture(1, 1, {{255, 0, 0, 255}});
  Mesh quad("quad");
  MakeQuad(quad);
  Material material(Shader::Find("Unlit/Texture"));
  material.set_mainTexture(tex.get());
  MakeRenderer(quad, &material);
  // The screen shows the texture over its whole size.
  Canvas* canvas = GameObject::Create("canvas")->AddComponent<Canvas>();
  GameObject* go = GameObject::Create("view");
  go->transform()->SetParent(canvas->transform(), false);
  auto* view = go->AddComponent<RawImage>();
  view->set_texture(&target);
  view->rectTransform()->set_sizeDelta({64, 48});
  // One frame has to be enough: the camera fills the texture before the canvas that samples it is
  // drawn.
  Player::Step(1.0f / 30);
  auto shot = Screenshot();
  // The camera sees 4 units over 32 pixels, so the quad covers 8..24 of the texture both ways.
  // Stretched to 64 x 48 that is x 16..48 and y 12..36, with green around it.
  ExpectPixel(*shot, 32, 24, {255, 0, 0, 255}, "the quad, through the texture");
  ExpectPixel(*shot, 2, 2, {0, 255, 0, 255}, "the target camera's background");
  ExpectPixel(*shot, 61, 45, {0, 255, 0, 255}, "the target camera's background");
}

TEST(GlyphAtlas, Utf8DecodesAndBrokenSequencesGiveTheReplacement) {
  struct Case {
    std::string text;
    std::vector<uint32_t> codepoints;
  };
  // For E4 B8 AD the payload bits are 4, 38 and 2D in hex, and 4 << 12 | 38 << 6 | 2D gives 4E2D.
  // A sequence cut short yields one replacement for all its bytes, while the two bytes of C0 80
  // yield one each. The literal before "A" is split because a hex escape would otherwise take the
  // A as another digit.
  const Case cases[] = {
      {"A\xc3\xa9", {'A', 0xE9}},
      {"\xe4\xb8\xad", {0x4E2D}},
      {"\xf0\x9f\x98\x80", {0x1F600}},
      {"\xe4\xb8", {0xFFFD}},          // cut short
      {"\xff" "A", {0xFFFD, 'A'}},      // no lead byte
      {"\xc0\x80", {0xFFFD, 0xFFFD}},  // an overlong lead, then a lone continuation
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> got;
    // The loop has no step of its own: NextCodepoint moves `at` past what it read. It must advance
    // on broken bytes too, or the loop would not end.
    for (size_t at = 0; at < c.text.size();) got.push_back(GlyphAtlas::NextCodepoint(c.text, at));
    EXPECT_EQ(got, c.codepoints) << c.text;
  }
}

}  // namespace
