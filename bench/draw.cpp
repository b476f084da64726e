// The OpenGL backend's frame, offscreen on the software rasteriser: a canvas of 2,000 images
// (four textures) and 200 labels, against a hand-written GL loop that draws the same number
// of quads of the same sizes from one vertex buffer prepared once, with the same textures, in
// the same run. Each frame of both ends with a one-pixel read, so that the rasteriser has
// finished it. Prints the ratio and the backend's draw calls per frame.
#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/render/gl/GLRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace {
using namespace engine;
using Clock = std::chrono::steady_clock;

// The counts are tied together: 2,000 images over 4 textures give 500 per texture with no
// remainder, and 2,000 image quads plus 1,800 glyph quads make 15,200 vertices, which 16-bit
// indices can still address.
constexpr int kImages = 2000, kLabels = 200, kTextures = 4, kSide = 64;
constexpr int kRounds = 7, kFramesPerRound = 10;
constexpr double kTarget = 2.0;
const char* const kLabel = "Label 1234";  // 9 inked glyphs

uint32_t seed = 12345;
// Keeps the top 24 bits of the state, which a float holds exactly, so the result runs from 0 up to
// but not including range. The fixed seed gives the same layout on each run, as long as the calls
// keep their order.
float Rand(float range) {
  seed = seed * 1664525u + 1013904223u;
  return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) * range;
}

GLuint Compile(GLenum kind, const char* src) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  return s;
}

// The limit: the same quads from one prepared buffer, one draw per texture.
struct HandLoop {
  GLuint fbo = 0, color = 0, program = 0, vbo = 0, ibo = 0;
  std::vector<GLuint> textures;
  std::vector<std::pair<int, int>> ranges;  // first index, count, per texture

  // Needs a current GL context. quads must hold the image quads first, grouped by texture in the
  // order of texs, and the glyph quads last, because the ranges below are worked out from position
  // alone.
  HandLoop(int w, int h, const std::vector<std::unique_ptr<Texture2D>>& texs, const std::vector<float>& quads,
           int quadsPerTexture, int glyphQuads) {
    glGenTextures(1, &color);
    glBindTexture(GL_TEXTURE_2D, color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    program = glCreateProgram();
    // Positions arrive in pixels and s is 2 / size, so p * s - 1 maps the target to clip space: at
    // width 1280, x = 640 gives 640 * 2 / 1280 - 1 = 0, the middle.
    glAttachShader(program, Compile(GL_VERTEX_SHADER,
                                    "attribute vec2 p; attribute vec2 t; uniform vec2 s; varying vec2 v;"
                                    "void main(){ v=t; gl_Position=vec4(p*s-1.0,0.0,1.0); }"));
    glAttachShader(program, Compile(GL_FRAGMENT_SHADER,
                                    "precision mediump float; uniform sampler2D x; varying vec2 v;"
                                    "void main(){ gl_FragColor=texture2D(x,v); }"));
    // Attribute locations take effect at link time, so they are bound before glLinkProgram; Frame
    // relies on 0 being the position and 1 the texture coordinate.
    glBindAttribLocation(program, 0, "p");
    glBindAttribLocation(program, 1, "t");
    glLinkProgram(program);
    glUseProgram(program);
    // glUniform2f writes to the program in use, hence the glUseProgram before it. The value stays
    // with the program, so Frame doesn't set it again.
    glUniform2f(glGetUniformLocation(program, "s"), 2.0f / static_cast<float>(w), 2.0f / static_cast<float>(h));
    for (auto& t : texs) {
      GLuint name = 0;
      glGenTextures(1, &name);
      glBindTexture(GL_TEXTURE_2D, name);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, t->width(), t->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   t->GetPixels32().data());
      // The default minifying filter wants mipmaps. Only level 0 is uploaded, so without this the
      // texture would be incomplete and sample as black.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      textures.push_back(name);
    }
    // A quad is 16 floats: 4 vertices of x, y, u, v.
    const int total = static_cast<int>(quads.size() / 16);
    std::vector<uint16_t> idx;
    // Two triangles per quad sharing the diagonal 0-2: quad 1 gives 4, 5, 6, 6, 7, 4. The highest
    // index here is 3799 * 4 + 3 = 15199.
    for (int q = 0; q < total; ++q)
      for (int i : {0, 1, 2, 2, 3, 0}) idx.push_back(static_cast<uint16_t>(q * 4 + i));
    // Counted in indices, 6 per quad: with 500 quads per texture, texture 1 starts at 3000 and has
    // 3000. The glyph range after the loop starts at 12000 and has 10800.
    for (int t = 0; t < kTextures; ++t) ranges.push_back({t * quadsPerTexture * 6, quadsPerTexture * 6});
    ranges.push_back({kTextures * quadsPerTexture * 6, glyphQuads * 6});  // the labels' glyphs
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads.size() * sizeof(float)), quads.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * 2), idx.data(), GL_STATIC_DRAW);
  }

  // Sets all the state it draws with on each call, since the backend's frames run in between on
  // the same context and may leave other bindings behind.
  void Frame(int w, int h) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, w, h);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(program);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    // With a buffer bound to GL_ARRAY_BUFFER the last argument is a byte offset into it, so vbo
    // has to be bound first. The stride is 16 bytes, with the texture coordinate 8 bytes in.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void*>(8));
    for (size_t r = 0; r < ranges.size(); ++r) {
      // There are five ranges but four textures, so the modulo gives the glyph range texture 0.
      glBindTexture(GL_TEXTURE_2D, textures[r % textures.size()]);
      // The offset is in bytes, two per index: first index 3000 becomes 6000.
      glDrawElements(GL_TRIANGLES, ranges[r].second, GL_UNSIGNED_SHORT,
                     reinterpret_cast<void*>(static_cast<intptr_t>(ranges[r].first) * 2));
    }
    uint8_t px[4];
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  }
};

// Corners go round the rectangle from (x, y), the order the index pattern 0, 1, 2, 2, 3, 0
// expects.
void AddQuad(std::vector<float>& q, float x, float y, float w, float h) {
  const float v[16] = {x, y, 0, 0, x, y + h, 0, 1, x + w, y + h, 1, 1, x + w, y, 1, 0};
  q.insert(q.end(), v, v + 16);
}

}  // namespace

int main() {
  const int W = 1280, H = 720;
  Screen::SetResolution(W, H);
  std::string error;
  auto backend = GLRenderer::CreateOffscreen(error);
  if (!backend) {
    std::fprintf(stderr, "bench_draw: %s\n", error.c_str());
    return 1;
  }
  // The move below empties backend, so the pointer is taken first, for reading the draw calls
  // later.
  GLRenderer* gl = backend.get();
  RenderBackend::Install(std::move(backend));

  std::vector<std::unique_ptr<Texture2D>> textures;
  std::vector<std::unique_ptr<Sprite>> sprites;
  for (int t = 0; t < kTextures; ++t) {
    auto tex = std::make_unique<Texture2D>(kSide, kSide);
    // The channels stay within a byte: 63 * 4 = 252 and 3 * 60 = 180.
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x)
        tex->SetPixel32(x, y, {static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 4), static_cast<uint8_t>(t * 60), 255});
    // The sprite gets a plain pointer to the texture. Moving the unique_ptr into textures leaves
    // the object where it is, so that pointer stays valid.
    sprites.push_back(std::make_unique<Sprite>("s", tex.get(), Rect(0, 0, kSide, kSide)));
    textures.push_back(std::move(tex));
  }
  GameObject::Create("camera")->AddComponent<Camera>();
  Canvas* canvas = GameObject::Create("canvas")->AddComponent<Canvas>();
  std::vector<float> quads;
  const int perTexture = kImages / kTextures;
  for (int i = 0; i < kImages; ++i) {
    // Taking 32 off the range keeps the whole quad on screen.
    const float x = Rand(W - 32), y = Rand(H - 32);
    GameObject* go = GameObject::Create("img");
    go->transform()->SetParent(canvas->transform(), false);
    auto* img = go->AddComponent<Image>();
    // Images 0 to 499 use sprite 0 and 1500 to 1999 sprite 3, the same grouping the hand loop's
    // ranges assume.
    img->set_sprite(sprites[static_cast<size_t>(i / perTexture)].get());
    img->rectTransform()->set_sizeDelta({32, 32});
    // Turns the lower corner into the centre's offset from the canvas centre, which supposes
    // centred anchors and pivot: x = 0 gives 0 + 16 - 640 = -624.
    img->rectTransform()->set_anchoredPosition({x + 16 - W / 2.0f, y + 16 - H / 2.0f});
    AddQuad(quads, x, y, 32, 32);
  }
  // Has to follow the image loop, so that the glyph quads land at the end of quads.
  for (int i = 0; i < kLabels; ++i) {
    const float x = Rand(W - 120), y = Rand(H - 20);
    GameObject* go = GameObject::Create("label");
    go->transform()->SetParent(canvas->transform(), false);
    auto* text = go->AddComponent<Text>();
    text->rectTransform()->set_sizeDelta({120, 20});
    text->rectTransform()->set_anchoredPosition({x + 60 - W / 2.0f, y + 10 - H / 2.0f});
    text->set_fontSize(16);
    text->set_text(kLabel);
    // One 8 x 12 quad per inked glyph, 9 apart, approximates the text's area; the last ends at x +
    // 80, inside the 120-wide label.
    for (int g = 0; g < 9; ++g) AddQuad(quads, x + static_cast<float>(g) * 9, y + 4, 8, 12);
  }
  // One frame to upload the textures and the glyphs, and to make the backend's context current.
  Player::Step(1.0f / 30);
  Texture2D probe(0, 0);
  const int drawCalls = gl->lastFrameDrawCalls();
  HandLoop hand(W, H, textures, quads, perTexture, kLabels * 9);

  double bestOurs = 1e30, bestHand = 1e30;
  for (int r = 0; r < kRounds; ++r) {
    auto t0 = Clock::now();
    for (int f = 0; f < kFramesPerRound; ++f) {
      Player::Step(1.0f / 30);
      uint8_t px[4];
      glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    }
    // Each round yields a mean over its frames, and the smallest mean is kept, so a round
    // disturbed by other load drops out.
    bestOurs = std::min(bestOurs, std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / kFramesPerRound);
    t0 = Clock::now();
    for (int f = 0; f < kFramesPerRound; ++f) hand.Frame(W, H);
    bestHand = std::min(bestHand, std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / kFramesPerRound);
  }
  // Going over the target only adds a note to the printed line; the exit status stays 0.
  const double ratio = bestOurs / bestHand;
  std::printf("gl frame of %d images and %d labels: ours %.2f ms, limit %.2f ms, ratio %.2f (target <= %.2f, best of %d rounds of %d frames)%s\n",
              kImages, kLabels, bestOurs, bestHand, ratio, kTarget, kRounds, kFramesPerRound,
              ratio <= kTarget ? "" : "  ** over target **");
  std::printf("gl draw calls per frame: %d (for %d images and %d labels)\n", drawCalls, kImages, kLabels);
  RenderBackend::Install(nullptr);
  return 0;
}
