/*
 * Turns camera passes into OpenGL ES 2 draw calls on an EGL context that has no window surface.
 * CreateOffscreen opens the context and builds two shader programs; DrawPass then makes the
 * context current, clears the screen image when the frame number changes, and hands the pass to
 * Impl::Draw. Draw sets the framebuffer, program, viewport and pass uniforms, which the canvas and
 * mesh paths rely on. Canvas graphics and texts gather into one shared batch that Flush sends,
 * while meshes are sent one by one; both end in DrawBuffers. GL copies of textures are cached by
 * instance ID and given up by EndFrame once they go unused.
 */
#include "engine/render/gl/GLRenderer.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <unordered_map>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/render/gl/GlyphAtlas.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GraphicRegistry.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

namespace {

// Compiled twice, with and without FOG defined in front of it. u_uvST scales the texture
// coordinate by xy and then adds zw: with scale 2 and offset 0.5, a coordinate of 0.25 becomes
// 1.0. The fog distance is the length of the view-space position, so it is measured from the
// camera in all directions, not along its axis.
constexpr const char* kVertexShader = R"(
attribute vec3 a_pos;
attribute vec2 a_uv;
attribute vec4 a_color;
uniform mat4 u_viewProj;
uniform mat4 u_model;
uniform mat4 u_view;
uniform vec4 u_uvST;
varying vec2 v_uv;
varying vec4 v_color;
#ifdef FOG
varying float v_dist;
#endif
void main() {
  vec4 world = u_model * vec4(a_pos, 1.0);
  gl_Position = u_viewProj * world;
  v_uv = a_uv * u_uvST.xy + u_uvST.zw;
  v_color = a_color;
#ifdef FOG
  v_dist = length((u_view * world).xyz);
#endif
}
)";

// In the fog block f is the share of the surface's own colour that remains. Linear fog from 10 to
// 50 at distance 20 gives (50 - 20) / 40 = 0.75, so a quarter is fog colour. The mode arrives as a
// float, hence the comparisons halfway between whole numbers; max keeps equal start and end from
// dividing by zero. Alpha is left as it was.
constexpr const char* kFragmentShader = R"(
precision mediump float;
uniform sampler2D u_tex;
uniform vec4 u_tint;
uniform vec4 u_fog;        // mode (1 linear, 2 exp, 3 exp2), density, start, end
uniform vec4 u_fogColor;
varying vec2 v_uv;
varying vec4 v_color;
#ifdef FOG
varying float v_dist;
#endif
void main() {
  vec4 c = texture2D(u_tex, v_uv) * v_color * u_tint;
#ifdef FOG
  {
    float f;
    if (u_fog.x < 1.5) f = (u_fog.w - v_dist) / max(u_fog.w - u_fog.z, 0.0001);
    else if (u_fog.x < 2.5) f = exp(-u_fog.y * v_dist);
    else f = exp(-(u_fog.y * v_dist) * (u_fog.y * v_dist));
    c.rgb = mix(u_fogColor.rgb, c.rgb, clamp(f, 0.0, 1.0));
  }
#endif
  gl_FragColor = c;
}
)";

// The layout sent to the vertex buffer as it stands: five floats and four colour bytes, 24 bytes
// in all. DrawBuffers takes its offsets with offsetof, but the component counts and types there
// must be kept in step with these fields.
struct Vertex {
  float x, y, z;
  float u, v;
  uint8_t r, g, b, a;
};

// The model matrix for batches, whose vertices have been moved to world space before they are
// gathered.
const Matrix4x4 kIdentity{};

// One path shared by all renderers. As a function-local static it is built on first use, so it can
// be set from other static initialisers. A renderer reads it once, at its first non-empty text; a
// later change reaches only renderers that have not yet come to that point.
std::string& FontPathSetting() {
  static std::string path = GlyphAtlas::kDefaultFontPath;
  return path;
}

}  // namespace

// Holds the EGL and GL state of one renderer. Its GL names belong to `context`, so that context
// has to be current whenever a method here makes, uses or deletes one; the GLRenderer methods see
// to that before calling in.
struct GLRenderer::Impl {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  // Attribute places, the same in both programs.
  static constexpr GLuint aPos = 0, aUv = 1, aColor = 2;
  // The drawing program without fog and with it (fog costs every pixel, so passes without
  // it do not pay).
  struct Program {
    GLuint id = 0;
    // -1 is also what GL reports for a uniform the linked program does not use, such as the fog
    // ones in the program without fog. Setting a uniform at -1 is silently ignored, so Draw can
    // set all of them for either program.
    GLint uViewProj = -1, uModel = -1, uView = -1, uUvST = -1, uTint = -1, uFog = -1, uFogColor = -1, uTex = -1;
  };
  Program programs[2];
  // The program in use, chosen by Draw. Uniforms writes to its locations, so it must match the
  // last glUseProgram.
  Program* cur = &programs[0];
  GLuint vbo = 0, ibo = 0, white = 0;
  GLuint fbo = 0, colorTex = 0, depthRb = 0;
  int width = 0, height = 0;
  // The frame number last seen by DrawPass; -1 makes a first frame numbered 0 count as new.
  int frameOpen = -1;
  int drawCalls = 0, lastDrawCalls = 0;

  // The GL copy of a Texture2D with the revision and sampling state it was last given, so that
  // TextureFor can tell what has to be sent again.
  struct CachedTexture {
    GLuint name = 0;
    uint64_t revision = 0;
    int lastUsed = 0;
    TextureWrapMode wrap = TextureWrapMode::Repeat;
    FilterMode filter = FilterMode::Bilinear;
  };
  // Keyed by instance ID rather than by pointer, so an entry may outlive its texture without
  // pointing at freed memory.
  std::unordered_map<int32_t, CachedTexture> textures;
  // Render textures drawn into: a colour texture and a depth buffer behind a framebuffer.
  struct Target {
    GLuint fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0;
    int lastUsed = 0;
  };
  std::unordered_map<int32_t, Target> targets;
  std::set<std::string, std::less<>> warnedShaders;
  GlyphAtlas atlas;
  GLuint atlasTex = 0;
  // The font is tried once: Missing is final for this renderer, which keeps the error from being
  // logged again for each text.
  enum class FontState { Unread, Ready, Missing } font = FontState::Unread;

  // The batch being gathered: world-space vertices with one texture.
  std::vector<Vertex> vertices;
  // 16-bit indices, so a batch is flushed before it would pass 65535 vertices.
  std::vector<uint16_t> indices;
  GLuint batchTexture = 0;

  // Also cleans up after an Open that stopped halfway: names still 0 are ignored by the glDelete
  // calls, and without a context there is nothing of GL's to delete.
  ~Impl() {
    if (display == EGL_NO_DISPLAY) return;
    if (context != EGL_NO_CONTEXT) {
      // GL deletes act on the current context, so this one has to be current first.
      eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
      for (auto& [id, t] : textures) glDeleteTextures(1, &t.name);
      for (auto& [id, t] : targets) DeleteTarget(t);
      glDeleteTextures(1, &white);
      glDeleteTextures(1, &atlasTex);
      glDeleteTextures(1, &colorTex);
      glDeleteRenderbuffers(1, &depthRb);
      glDeleteFramebuffers(1, &fbo);
      glDeleteBuffers(1, &vbo);
      glDeleteBuffers(1, &ibo);
      for (Program& p : programs) glDeleteProgram(p.id);
      // Let go before it is destroyed, because EGL puts off destroying a context that is still
      // current.
      eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      eglDestroyContext(display, context);
    }
    // The display is not terminated: a later renderer initialises the same one again, and the
    // driver it loaded stays in the process rather than being unloaded and loaded anew.
  }

  // Each step needs the one before it: platform, display, configuration, context, then the GL
  // objects. On failure `error` is filled in, and whatever was opened is left for the destructor.
  bool Open(std::string& error) {
    // The software rasteriser gives the same pixels on every machine.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    // Asked without a display, this gives the extensions of the EGL library itself. It may return
    // null, so the pointer is checked before the search.
    const char* clientExt = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!clientExt || !std::strstr(clientExt, "EGL_MESA_platform_surfaceless")) {
      error = "no EGL device: the EGL library offers no surfaceless platform (EGL_MESA_platform_surfaceless)";
      return false;
    }
    // An extension function, so it is looked up at run time instead of being linked.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay) display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
      // Reset so that the destructor does not work with a display that failed to initialise.
      display = EGL_NO_DISPLAY;
      error = "no EGL device: the surfaceless EGL display did not initialise (is Mesa's libgl1-mesa-dri installed?)";
      return false;
    }
    const char* ext = eglQueryString(display, EGL_EXTENSIONS);
    // Needed because the context is made current with EGL_NO_SURFACE; all drawing goes into
    // framebuffer objects.
    if (!ext || !std::strstr(ext, "EGL_KHR_surfaceless_context")) {
      error = "no EGL device: the EGL display cannot make a context current without a surface";
      return false;
    }
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count < 1) {
      error = "no EGL device: no configuration renders OpenGL ES 2";
      return false;
    }
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
      error = "no EGL device: cannot create an OpenGL ES 2 context";
      return false;
    }
    return Prepare(error);
  }

  // Compiles prefix and source as one text, prefix first, so that a #define in it is seen by the
  // #ifdefs below. Returns 0 with `error` set on failure, which Link takes as its sign to stop.
  static GLuint Compile(GLenum kind, const char* prefix, const char* source, std::string& error) {
    GLuint s = glCreateShader(kind);
    const char* parts[2] = {prefix, source};
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char log[512] = {};
      glGetShaderInfoLog(s, sizeof log, nullptr, log);
      error = std::string("the drawing shader did not compile: ") + log;
      glDeleteShader(s);
      return 0;
    }
    return s;
  }

  bool Link(Program& p, const char* prefix, std::string& error) {
    GLuint vs = Compile(GL_VERTEX_SHADER, prefix, kVertexShader, error);
    GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, prefix, kFragmentShader, error) : 0;
    if (!vs || !fs) return false;
    p.id = glCreateProgram();
    glAttachShader(p.id, vs);
    glAttachShader(p.id, fs);
    // Attribute places take effect at link time, so they are bound before glLinkProgram. Giving
    // both programs the same places lets DrawBuffers work without asking which one is in use.
    glBindAttribLocation(p.id, aPos, "a_pos");
    glBindAttribLocation(p.id, aUv, "a_uv");
    glBindAttribLocation(p.id, aColor, "a_color");
    glLinkProgram(p.id);
    // The shaders are still attached, so this only marks them; GL frees them along with the
    // program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (!ok) {
      error = "the drawing shader did not link";
      return false;
    }
    p.uViewProj = glGetUniformLocation(p.id, "u_viewProj");
    p.uModel = glGetUniformLocation(p.id, "u_model");
    p.uView = glGetUniformLocation(p.id, "u_view");
    p.uUvST = glGetUniformLocation(p.id, "u_uvST");
    p.uTint = glGetUniformLocation(p.id, "u_tint");
    p.uFog = glGetUniformLocation(p.id, "u_fog");
    p.uFogColor = glGetUniformLocation(p.id, "u_fogColor");
    p.uTex = glGetUniformLocation(p.id, "u_tex");
    return true;
  }

  bool Prepare(std::string& error) {
    if (!Link(programs[0], "", error) || !Link(programs[1], "#define FOG\n", error)) return false;
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    // Stands in where there is no texture: sampling it gives 1, so the result is simply vertex
    // colour times tint, and no untextured shader is needed.
    const uint8_t whitePixel[4] = {255, 255, 255, 255};
    glGenTextures(1, &white);
    glBindTexture(GL_TEXTURE_2D, white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, whitePixel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return true;
  }

  // The screen image, (re)made at the Screen's size.
  void EnsureScreen() {
    const int w = std::max(1, Screen::width()), h = std::max(1, Screen::height());
    // Runs for each pass, so the usual case of an unchanged size must cost nothing. When the size
    // does change the old image is lost and the new one starts opaque black. Sides are at least 1,
    // since an attachment of size zero makes a framebuffer incomplete.
    if (fbo && w == width && h == height) return;
    if (fbo) {
      glDeleteTextures(1, &colorTex);
      glDeleteRenderbuffers(1, &depthRb);
      glDeleteFramebuffers(1, &fbo);
    }
    width = w;
    height = h;
    glGenTextures(1, &colorTex);
    glBindTexture(GL_TEXTURE_2D, colorTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenRenderbuffers(1, &depthRb);
    glBindRenderbuffer(GL_RENDERBUFFER, depthRb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, w, h);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTex, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb);
    glClearColor(0, 0, 0, 1);
    // Storage made with a null pointer has undefined contents, so it is cleared before anything
    // can read or blend with it.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  static void DeleteTarget(Target& t) {
    glDeleteFramebuffers(1, &t.fbo);
    glDeleteTextures(1, &t.color);
    glDeleteRenderbuffers(1, &t.depth);
  }

  // The framebuffer of `rt`, made (again) at its size.
  Target& TargetFor(RenderTexture& rt) {
    Target& t = targets[rt.GetInstanceID()];
    // operator[] may just have made an empty entry; its fbo of 0 then leads to the creation below.
    // Setting lastUsed here keeps EndFrame from dropping a target that is drawn into but not
    // shown.
    t.lastUsed = frameOpen;
    const int w = std::max(1, rt.width()), h = std::max(1, rt.height());
    if (t.fbo && t.width == w && t.height == h) return t;
    if (t.fbo) DeleteTarget(t);
    t.width = w;
    t.height = h;
    glGenTextures(1, &t.color);
    glBindTexture(GL_TEXTURE_2D, t.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter expects mipmaps, and none are made here; without this the
    // texture would be incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenRenderbuffers(1, &t.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, w, h);
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return t;
  }

  // Gives the GL name to sample for `texture`, uploading it when needed. Null, an empty texture or
  // an unknown kind gives the white pixel. May change the texture binding, which is harmless to a
  // batch in progress because DrawBuffers binds its own texture.
  GLuint TextureFor(Texture* texture) {
    if (auto* rt = dynamic_cast<RenderTexture*>(texture)) {
      auto it = targets.find(rt->GetInstanceID());
      if (it == targets.end()) return white;  // never drawn into
      it->second.lastUsed = frameOpen;
      return it->second.color;
    }
    auto* t2 = dynamic_cast<Texture2D*>(texture);
    if (!t2 || t2->width() <= 0 || t2->height() <= 0) return white;
    CachedTexture& c = textures[t2->GetInstanceID()];
    c.lastUsed = frameOpen;
    const bool fresh = c.name == 0;
    if (fresh) glGenTextures(1, &c.name);
    glBindTexture(GL_TEXTURE_2D, c.name);
    // Pixels are sent again only after a change. Color32 is four tightly packed bytes in RGBA
    // order with the bottom row first, which is just what glTexImage2D reads, so no conversion is
    // needed.
    if (fresh || c.revision != t2->revision()) {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, t2->width(), t2->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   t2->GetPixels32().data());
      c.revision = t2->revision();
    }
    // Wrap and filter are part of the GL texture object, so they are set when new or changed.
    // Filters other than Point become linear, as no mipmaps are made.
    if (fresh || c.wrap != t2->wrapMode() || c.filter != t2->filterMode()) {
      const GLint wrap = t2->wrapMode() == TextureWrapMode::Clamp    ? GL_CLAMP_TO_EDGE
                         : t2->wrapMode() == TextureWrapMode::Mirror ? GL_MIRRORED_REPEAT
                                                                     : GL_REPEAT;
      const GLint filter = t2->filterMode() == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
      c.wrap = t2->wrapMode();
      c.filter = t2->filterMode();
    }
    return c.name;
  }

  // Sets what differs from draw to draw; Draw sets the rest once per pass. OpenGL ES 2 cannot
  // transpose on upload, hence GL_FALSE: the matrix must already lie in memory column by column.
  void Uniforms(const Matrix4x4& model, const Color& tint, const Vector4& uvST) {
    glUniformMatrix4fv(cur->uModel, 1, GL_FALSE, &model.m[0][0]);
    glUniform4f(cur->uTint, tint.r, tint.g, tint.b, tint.a);
    glUniform4f(cur->uUvST, uvST.x, uvST.y, uvST.z, uvST.w);
  }

  // Sends one indexed triangle list and counts it as a draw call; with no indices it does neither.
  // The program, its uniforms and the enabled attributes must be set beforehand.
  void DrawBuffers(const std::vector<Vertex>& v, const std::vector<uint16_t>& idx, GLuint texture) {
    if (idx.empty()) return;
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(Vertex)), v.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint16_t)), idx.data(),
                 GL_STREAM_DRAW);
    // With a buffer bound, these pointers are byte offsets into it, and each call records the
    // buffer bound at that moment, so the vertex buffer has to be bound first.
    glVertexAttribPointer(aPos, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, x)));
    glVertexAttribPointer(aUv, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, u)));
    // GL_TRUE scales the bytes to 0..1, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(aColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, r)));
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(idx.size()), GL_UNSIGNED_SHORT, nullptr);
    ++drawCalls;
  }

  // Draws the gathered batch and empties it. Must run before batchTexture changes, or the waiting
  // vertices would be drawn with the wrong texture.
  void Flush() {
    if (indices.empty()) return;
    Uniforms(kIdentity, Color::white(), {1, 1, 0, 0});
    DrawBuffers(vertices, indices, batchTexture);
    vertices.clear();
    indices.clear();
  }

  // Makes the atlas texture on first use with all glyphs rasterised so far. Later additions are
  // uploaded by AppendText.
  GLuint AtlasTexture() {
    if (!atlasTex) {
      glGenTextures(1, &atlasTex);
      glBindTexture(GL_TEXTURE_2D, atlasTex);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GlyphAtlas::kSide, GlyphAtlas::kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   atlas.rgba().data());
    }
    return atlasTex;
  }

  // A text's glyph quads, its lines centred in its rectangle, in canvas units.
  void AppendText(Text& text) {
    if (text.text().empty()) return;
    if (font == FontState::Unread) {
      std::string error;
      font = atlas.Load(FontPathSetting(), error) ? FontState::Ready : FontState::Missing;
      if (font == FontState::Missing) Log::Error("the drawing backend draws no text: " + error);
    }
    if (font != FontState::Ready) return;
    const int px = std::max(1, text.fontSize());
    const std::string_view s = text.text();
    struct Placed {
      // These pointers are kept while further glyphs are fetched, so the addresses given by
      // atlas.Get have to stay valid until the quads are built.
      const GlyphAtlas::Glyph* glyph;
      float x, baseline;
    };
    std::vector<Placed> placed;
    const float ascent = atlas.Ascent(px), lineHeight = ascent - atlas.Descent(px);
    // A line's width is known only at its end, so glyphs are placed from x = 0 first and shifted
    // afterwards. "a\n\nb" gives lines starting at glyphs 0, 1 and 1: the middle one starts where
    // the next does, holds no glyph, and still takes up its height.
    std::vector<std::pair<size_t, float>> lines;  // first glyph, width
    lines.push_back({0, 0});
    float pen = 0;
    for (size_t at = 0; at < s.size();) {
      // Moves `at` past the character it read, which is why the loop has no step of its own.
      const uint32_t cp = GlyphAtlas::NextCodepoint(s, at);
      if (cp == '\n') {
        lines.back().second = pen;
        lines.push_back({placed.size(), 0});
        pen = 0;
        continue;
      }
      const GlyphAtlas::Glyph* g = atlas.Get(cp, px);
      // A character without a glyph is left out and takes no width.
      if (!g) continue;
      placed.push_back({g, pen, 0});
      pen += g->advance;
    }
    lines.back().second = pen;
    const Rect r = text.rectTransform()->rect();
    // Top of the block of lines, y running upwards. In a rectangle from 0 to 40, with ascent 16
    // and descent -4, a line is 20 high: one line gives top 30 and baseline 14, two lines give top
    // 40 and baselines 24 and 4.
    const float top = r.y + r.height / 2 + lineHeight * static_cast<float>(lines.size()) / 2;
    for (size_t l = 0; l < lines.size(); ++l) {
      const size_t end = l + 1 < lines.size() ? lines[l + 1].first : placed.size();
      const float x0 = r.x + (r.width - lines[l].second) / 2;
      const float baseline = top - ascent - lineHeight * static_cast<float>(l);
      for (size_t i = lines[l].first; i < end; ++i) {
        placed[i].x += x0;
        placed[i].baseline = baseline;
      }
    }
    // Asked after all of this text's glyphs were fetched, so that new ones are on the GPU before
    // they are drawn. The waiting batch is flushed first, as its quads were built against the old
    // contents. With no texture yet, AtlasTexture uploads everything anyway.
    if (atlas.TakeChanged() && atlasTex) {
      Flush();
      glBindTexture(GL_TEXTURE_2D, atlasTex);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GlyphAtlas::kSide, GlyphAtlas::kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   atlas.rgba().data());
    }
    const GLuint tex = AtlasTexture();
    // Room is checked for the whole text at four vertices a glyph, so that its quads stay in one
    // batch.
    if (tex != batchTexture || vertices.size() + placed.size() * 4 > 65535) {
      Flush();
      batchTexture = tex;
    }
    const Matrix4x4 toWorld = text.transform()->localToWorldMatrix();
    const Color32 c = Graphic::ToColor32(text.drawColor());
    for (const Placed& p : placed) {
      const GlyphAtlas::Glyph& g = *p.glyph;
      // A glyph without width, as a space may be, has already moved the pen and needs no quad.
      if (g.x1 <= g.x0) continue;
      const uint16_t base = static_cast<uint16_t>(vertices.size());
      const float xs[2] = {p.x + g.x0, p.x + g.x1}, ys[2] = {p.baseline + g.y0, p.baseline + g.y1};
      const float us[2] = {g.u0, g.u1}, vs[2] = {g.v0, g.v1};
      for (int corner = 0; corner < 4; ++corner) {
        // Corners run (x0,y0), (x0,y1), (x1,y1), (x1,y0); the triangles 0,1,2 and 2,3,0 share the
        // diagonal. With 8 vertices already in the batch the indices become 8,9,10 and 10,11,8.
        const int ix = corner == 2 || corner == 3, iy = corner == 1 || corner == 2;
        const Vector3 w = toWorld.MultiplyPoint3x4({xs[ix], ys[iy], 0});
        vertices.push_back({w.x, w.y, w.z, us[ix], vs[iy], c.r, c.g, c.b, c.a});
      }
      for (int i : {0, 1, 2, 2, 3, 0}) indices.push_back(static_cast<uint16_t>(base + i));
    }
  }

  // Graphics cover one another in list order, so the depth test is off and the order is never
  // changed to save draw calls: an image, a text and the same image again take three.
  void DrawCanvas(Canvas& canvas) {
    glDisable(GL_DEPTH_TEST);
    for (Graphic* g : GraphicRegistry::GetGraphicsForCanvas(&canvas)) {
      if (!g || g->destroyed() || !g->isActiveAndEnabled()) continue;
      if (auto* text = dynamic_cast<Text*>(g)) {
        AppendText(*text);
        continue;
      }
      const VertexHelper& mesh = g->mesh();
      if (mesh.currentIndexCount() == 0) continue;
      Texture* tex = nullptr;
      if (auto* image = dynamic_cast<Image*>(g)) {
        // An image without a sprite leaves `tex` null and so shows its plain vertex colours.
        if (Sprite* s = image->sprite()) tex = s->texture();
      } else if (auto* raw = dynamic_cast<RawImage*>(g)) {
        tex = raw->texture();
      }
      const GLuint name = TextureFor(tex);
      const size_t count = mesh.vertices().size();
      if (name != batchTexture || vertices.size() + count > 65535) {
        Flush();
        batchTexture = name;
      }
      const Matrix4x4 toWorld = g->transform()->localToWorldMatrix();
      // The mesh counts its indices from 0, so they are shifted by the vertices already waiting.
      // Taken after the possible Flush, which sets that number back to 0.
      const uint16_t base = static_cast<uint16_t>(vertices.size());
      for (const UIVertex& uv : mesh.vertices()) {
        const Vector3 p = toWorld.MultiplyPoint3x4(uv.position);
        vertices.push_back({p.x, p.y, p.z, uv.uv0.x, uv.uv0.y, uv.color.r, uv.color.g, uv.color.b, uv.color.a});
      }
      for (int i : mesh.indices())
        if (i >= 0 && static_cast<size_t>(i) < count) indices.push_back(static_cast<uint16_t>(base + i));
    }
    // Nothing may be left waiting: the next record may be a mesh, which draws at once and would
    // otherwise come before this canvas.
    Flush();
  }

  // The built-in shaders draw as unlit texture times colour; any other shows magenta.
  bool KnownShader(const Material& m) {
    const Shader* s = m.shader();
    return s && IsBuiltIn(s->name());
  }

  static bool IsBuiltIn(std::string_view name) {
    // std::less<> lets a string_view be looked up without building a string.
    static const std::set<std::string, std::less<>> names = {
        "Standard", "Diffuse", "Legacy Shaders/Diffuse", "Legacy Shaders/Transparent/Diffuse", "Mobile/Diffuse",
        "Mobile/Unlit (Supports Lightmap)", "Unlit/Color", "Unlit/Texture", "Unlit/Transparent",
        "Unlit/Transparent Cutout", "Particles/Additive", "Particles/Alpha Blended", "Sprites/Default",
        "UI/Default"};
    return names.count(name) > 0;
  }

  // Draws one mesh at once, outside the batch. Its vertices stay in model space and the model
  // matrix moves them on the GPU, unlike those of canvases.
  void DrawRenderer(const CameraPass& pass, const DrawRecord& d) {
    Mesh* mesh = d.mesh.get();
    Renderer* renderer = d.renderer.get();
    if (!mesh || !renderer || mesh->triangles().empty()) return;
    auto materials = pass.MaterialsOf(d);
    Material* material = materials.empty() ? nullptr : materials[0].get();
    std::vector<Vertex> v;
    std::vector<uint16_t> idx;
    const auto& pos = mesh->vertices();
    const auto& uvs = mesh->uv();
    const auto& colors = mesh->colors();
    // Vertex numbers have to fit the 16-bit indices; a larger mesh is not drawn.
    if (pos.size() > 65535) return;
    v.reserve(pos.size());
    for (size_t i = 0; i < pos.size(); ++i) {
      // The uv and colour lists may be shorter than the positions; what is absent counts as (0, 0)
      // and opaque white.
      const Vector2 uv = i < uvs.size() ? uvs[i] : Vector2{};
      const Color32 c = i < colors.size() ? Graphic::ToColor32(colors[i]) : Color32{255, 255, 255, 255};
      v.push_back({pos[i].x, pos[i].y, pos[i].z, uv.x, uv.y, c.r, c.g, c.b, c.a});
    }
    for (int i : mesh->triangles()) idx.push_back(static_cast<uint16_t>(i));

    Color tint = Color::white();
    Vector4 uvST{1, 1, 0, 0};
    GLuint texture = white;
    if (!material || !KnownShader(*material)) {
      const std::string name = material && material->shader() ? material->shader()->name() : std::string("(none)");
      // insert tells whether the name is new, which limits the warning to once per name. A missing
      // material or shader goes under "(none)".
      if (warnedShaders.insert(name).second)
        Log::Warning("the drawing backend does not know the shader \"" + name + "\": drawn in magenta");
      tint = Color(1, 0, 1, 1);
    } else {
      const auto& cs = material->colors();
      // _Color wins when a material has both; with neither the tint stays white.
      if (auto it = cs.find("_Color"); it != cs.end()) tint = it->second;
      else if (auto t = cs.find("_TintColor"); t != cs.end()) tint = t->second;
      texture = TextureFor(material->mainTexture());
      const Vector2 scale = material->mainTextureScale(), offset = material->mainTextureOffset();
      uvST = {scale.x, scale.y, offset.x, offset.y};
    }
    // Set for each mesh, because a canvas earlier in the pass turns the test off. GL_LEQUAL lets a
    // later surface at equal depth draw over an earlier one.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    Uniforms(renderer->transform()->localToWorldMatrix(), tint, uvST);
    DrawBuffers(v, idx, texture);
  }

  void Draw(const CameraPass& pass) {
    EnsureScreen();
    RenderTexture* target = pass.target.get();
    glBindFramebuffer(GL_FRAMEBUFFER, target ? TargetFor(*target).fbo : fbo);
    Camera* camera = pass.camera.get();
    const FogSettings& fog = pass.fog;
    // Fog distances are measured in the camera's space, so a pass without a camera gets none.
    const bool fogOn = camera && fog.enabled;
    cur = &programs[fogOn ? 1 : 0];
    // glUniform calls act on the program in use, so this comes before all of them.
    glUseProgram(cur->id);
    glEnableVertexAttribArray(aPos);
    glEnableVertexAttribArray(aUv);
    glEnableVertexAttribArray(aColor);
    glActiveTexture(GL_TEXTURE0);
    glUniform1i(cur->uTex, 0);
    glEnable(GL_BLEND);
    // Colour is blended by source alpha, but alpha itself adds up as coverage: half over half
    // gives 0.5 + 0.5 * 0.5 = 0.75. Using source alpha there too would give 0.5, which would show
    // when a target texture is drawn later.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    Matrix4x4 viewProj, view;
    if (camera) {
      const Rect r = camera->pixelRect();
      glViewport(static_cast<GLint>(r.x), static_cast<GLint>(r.y), static_cast<GLsizei>(r.width),
                 static_cast<GLsizei>(r.height));
      // glClear ignores the viewport but obeys the scissor, so this limits the clear to the
      // camera's rectangle and keeps what other cameras drew beside it. Turned off again below, so
      // that later clears reach the whole image.
      glEnable(GL_SCISSOR_TEST);
      glScissor(static_cast<GLint>(r.x), static_cast<GLint>(r.y), static_cast<GLsizei>(r.width),
                static_cast<GLsizei>(r.height));
      const Color bg = camera->backgroundColor();
      glClearColor(bg.r, bg.g, bg.b, bg.a);
      // glClear leaves the depth buffer alone while depth writes are off.
      glDepthMask(GL_TRUE);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      glDisable(GL_SCISSOR_TEST);
      view = pass.worldToCamera;
      viewProj = pass.projection * pass.worldToCamera;
    } else {
      glViewport(0, 0, width, height);
      // Without a camera one world unit is one pixel, with the origin at the bottom left of the
      // screen image.
      viewProj = Matrix4x4::Ortho(0, static_cast<float>(width), 0, static_cast<float>(height), -10000, 10000);
    }
    glUniformMatrix4fv(cur->uViewProj, 1, GL_FALSE, &viewProj.m[0][0]);
    glUniformMatrix4fv(cur->uView, 1, GL_FALSE, &view.m[0][0]);
    glUniform4f(cur->uFog, static_cast<float>(fog.mode), fog.density, fog.startDistance, fog.endDistance);
    glUniform4f(cur->uFogColor, fog.color.r, fog.color.g, fog.color.b, fog.color.a);

    // 0 is never a generated texture name, so the first graphic of the pass sets the batch's
    // texture itself.
    batchTexture = 0;
    for (const DrawRecord& d : pass.draws) {
      if (d.kind == DrawRecord::Kind::Canvas) {
        if (Canvas* c = d.canvas.get()) DrawCanvas(*c);
      } else {
        DrawRenderer(pass, d);
      }
    }
    glDisable(GL_DEPTH_TEST);
  }
};

GLRenderer::GLRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because destroying the unique_ptr needs the whole of Impl, which the header only
// declares.
GLRenderer::~GLRenderer() = default;

std::unique_ptr<GLRenderer> GLRenderer::CreateOffscreen(std::string& error) {
  auto impl = std::make_unique<Impl>();
  if (!impl->Open(error)) return nullptr;
  // The constructor is private, so std::make_unique cannot reach it.
  return std::unique_ptr<GLRenderer>(new GLRenderer(std::move(impl)));
}

// Passes with the same frame number draw over one another; a new number first clears the screen
// image and starts the draw call count again. The context is made current on each call, since
// another renderer may have taken its place on this thread.
void GLRenderer::DrawPass(int frame, const CameraPass& pass) {
  Impl& g = *impl_;
  eglMakeCurrent(g.display, EGL_NO_SURFACE, EGL_NO_SURFACE, g.context);
  if (frame != g.frameOpen) {
    g.frameOpen = frame;
    g.drawCalls = 0;
    g.EnsureScreen();
    glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  g.Draw(pass);
}

void GLRenderer::EndFrame(int frame) {
  Impl& g = *impl_;
  // drawCalls is not reset here but by the first pass of the next frame, so both counts can be
  // read after the frame has ended.
  g.lastDrawCalls = g.drawCalls;
  // Textures unused for a while (their object may be gone) give back their memory.
  for (auto it = g.textures.begin(); it != g.textures.end();) {
    // Last used in frame 10, a texture is kept at frame 130 and dropped at 131. If it is used
    // again, TextureFor finds no entry and uploads it afresh.
    if (frame - it->second.lastUsed > 120) {
      eglMakeCurrent(g.display, EGL_NO_SURFACE, EGL_NO_SURFACE, g.context);
      glDeleteTextures(1, &it->second.name);
      it = g.textures.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = g.targets.begin(); it != g.targets.end();) {
    // Showing a target counts as use, just as drawing into it does. Once dropped its picture is
    // gone, and TextureFor gives white for it until a pass draws into it again.
    if (frame - it->second.lastUsed > 120) {
      eglMakeCurrent(g.display, EGL_NO_SURFACE, EGL_NO_SURFACE, g.context);
      Impl::DeleteTarget(it->second);
      it = g.targets.erase(it);
    } else {
      ++it;
    }
  }
}

bool GLRenderer::ReadScreen(Texture2D& out) {
  Impl& g = *impl_;
  eglMakeCurrent(g.display, EGL_NO_SURFACE, EGL_NO_SURFACE, g.context);
  // Makes the image if no pass has been drawn yet; it then reads as black.
  g.EnsureScreen();
  glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
  std::vector<Color32> pixels(static_cast<size_t>(g.width) * static_cast<size_t>(g.height));
  glReadPixels(0, 0, g.width, g.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // Blending can leave alpha below 1 in the image, and the result has to be opaque.
  for (Color32& p : pixels) p.a = 255;
  // The size is set first, because SetPixels32 expects exactly width * height pixels, and Resize
  // would clear them if it came after.
  out.Resize(g.width, g.height);
  out.SetPixels32(std::move(pixels));
  return true;
}

void GLRenderer::SetFontPath(std::string path) { FontPathSetting() = std::move(path); }
const std::string& GLRenderer::fontPath() { return FontPathSetting(); }

int GLRenderer::lastFrameDrawCalls() const { return impl_->lastDrawCalls; }
int GLRenderer::drawCalls() const { return impl_->drawCalls; }

}  // namespace engine
