/*
 * Lets a test script act as the player and inspect what was drawn. Input calls check their numbers
 * and hand an event to the current event system; a press also notes its button in a shared map,
 * where the matching release finds it. TapObject brings the layout up to date and taps the middle
 * of an element's screen rectangle. DrawList turns the latest recorded frame into plain records,
 * and Screenshot writes pixels to a PNG. The bindings at the end expose these to scripts and add
 * the waits written in Lua.
 */
#include "script/TestKit.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include "engine/core/GameObject.h"
#include "engine/io/AtomicFile.h"
#include "engine/core/ProcessState.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/FrameRecord.h"
#include "engine/render/Material.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "script/ClassBuilder.h"

namespace script {
namespace {

using engine::EventSystem;
using engine::Vector2;
using Button = engine::PointerEventData::InputButton;

// The button each pointer was last pressed with: its release must name the same one, or the
// event system ignores it.
std::unordered_map<int, Button>& PressedButtons() {
  static std::unordered_map<int, Button> buttons;
  return buttons;
}
// Empties the map when the process's objects are reset; otherwise a press from before the reset
// would choose the button of a later release with the same pointer id.
const engine::ProcessState::Reset kReset(engine::ProcessState::kObjects, [] { PressedButtons().clear(); });

// Looks the event system up on each call instead of keeping it, so a replaced one is picked up.
EventSystem& Events(const char* function) {
  EventSystem* es = EventSystem::current();
  if (!es) throw std::runtime_error(std::string("TestKit.") + function + ": there is no event system to take the input (the game has made none yet)");
  return *es;
}

// A screen coordinate: a finite number. `index` is the argument's place in the call.
float Coordinate(double v, int index) {
  if (!std::isfinite(v)) throw ArgError(index, "a finite number expected, got " + std::to_string(v));
  return static_cast<float>(v);
}

Vector2 Point(double x, double y) { return {Coordinate(x, 1), Coordinate(y, 2)}; }

}  // namespace

// Checks button and coordinates before injecting the event, and notes the button only afterwards,
// so a refused press leaves the map as it was. A second press with the same pointer id overwrites
// the first button.
void TestKit::Press(double x, double y, int pointerId, int button) {
  if (button < 0 || button > 2) throw ArgError(4, "button 0, 1 or 2 expected, got " + std::to_string(button));
  const Vector2 p = Point(x, y);
  Events("Press").InjectPointerDown(pointerId, p, static_cast<Button>(button));
  PressedButtons()[pointerId] = static_cast<Button>(button);
}

void TestKit::Move(double x, double y, int pointerId) { Events("Move").InjectPointerMove(pointerId, Point(x, y)); }

void TestKit::Release(double x, double y, int pointerId) {
  const Vector2 p = Point(x, y);
  EventSystem& es = Events("Release");
  auto it = PressedButtons().find(pointerId);
  // A pointer with no noted press is released as the left button. After Press(x, y, 0, 1) the
  // release of pointer 0 carries button 1, and a second release falls back to left because the
  // entry is erased below.
  es.InjectPointerUp(pointerId, p, it != PressedButtons().end() ? it->second : Button::Left);
  if (it != PressedButtons().end()) PressedButtons().erase(it);
}

void TestKit::Tap(double x, double y, int pointerId) { Events("Tap").InjectTap(pointerId, Point(x, y)); }

void TestKit::Scroll(double x, double y, double dx, double dy) {
  const Vector2 p = Point(x, y);
  const Vector2 delta{Coordinate(dx, 3), Coordinate(dy, 4)};
  Events("Scroll").InjectScroll(p, delta);
}

void TestKit::Submit() { Events("Submit").InjectSubmit(); }
void TestKit::Cancel() { Events("Cancel").InjectCancel(); }

// Gives the upright box around the element's projected corners, so an element drawn at a slant
// yields a box larger than itself. An object without a RectTransform gives a default rectangle.
engine::Rect TestKit::ScreenRect(const engine::GameObject& go) {
  auto* rect = go.GetComponent<engine::RectTransform>();
  if (!rect) return {};
  const engine::Camera* cam = nullptr;
  // Climbs from the object itself to the nearest canvas and asks that canvas's root for the
  // camera. With no canvas or no root the camera stays null.
  for (engine::Transform* t = go.transform(); t; t = t->parent()) {
    if (auto* canvas = t->gameObject()->GetComponent<engine::Canvas>()) {
      if (engine::Canvas* root = canvas->rootCanvas()) cam = root->eventCamera();
      break;
    }
  }
  // Starts inside out so that the first corner sets all four bounds. Screen corners (10, 20), (10,
  // 60), (110, 60) and (110, 20) end as x 10, y 20, width 100, height 40.
  float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (const engine::Vector3& corner : rect->GetWorldCorners()) {
    const Vector2 s = engine::RectTransformUtility::WorldToScreenPoint(cam, corner);
    x0 = std::min(x0, s.x);
    y0 = std::min(y0, s.y);
    x1 = std::max(x1, s.x);
    y1 = std::max(y1, s.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

void TestKit::TapObject(const std::string& path) {
  engine::GameObject* go = engine::GameObject::Find(path);
  if (!go || !go->GetComponent<engine::RectTransform>())
    throw std::runtime_error("TestKit.TapObject: no active UI element at '" + path + "'");
  // Where it is drawn: placed and laid out as the frame's canvas update would.
  engine::Canvas::ForceUpdateCanvases();
  const Vector2 centre = ScreenRect(*go).center();
  Events("TapObject").InjectTap(0, centre);
}

namespace {

// Puts each parent's name in front while climbing, so Icon under Panel under Root gives
// Root/Panel/Icon.
std::string PathOf(const engine::GameObject& go) {
  std::string path = go.name();
  for (engine::Transform* t = go.transform()->parent(); t; t = t->parent()) path = t->gameObject()->name() + "/" + path;
  return path;
}

std::string NameOf(const engine::Object* o) { return o ? o->name() : std::string(); }

// Adds a record for each active, enabled graphic under the canvas. Rectangle, colour and text are
// read when the list is built, not taken from the frame record. The sorting values come from the
// canvas's entry, so its graphics share them.
void AddCanvas(const engine::Canvas& canvas, const engine::DrawRecord& d, engine::Camera* camera,
               std::vector<std::shared_ptr<TestKit::Draw>>& out) {
  for (engine::Graphic* g : canvas.gameObject()->GetComponentsInChildren<engine::Graphic>()) {
    if (!g->isActiveAndEnabled()) continue;
    auto draw = std::make_shared<TestKit::Draw>();
    draw->camera = camera;
    draw->kind = g->TypeName();
    draw->path = PathOf(*g->gameObject());
    draw->rect = TestKit::ScreenRect(*g->gameObject());
    draw->color = g->drawColor();
    if (auto* text = dynamic_cast<engine::Text*>(g)) draw->text = text->text();
    if (auto* raw = dynamic_cast<engine::RawImage*>(g)) draw->texture = NameOf(raw->texture());
    // Names the sprite's texture, or the sprite itself when it has none; without a sprite the
    // field stays empty. The cast gives both branches one type.
    if (auto* image = dynamic_cast<engine::Image*>(g))
      if (engine::Sprite* sprite = image->sprite()) draw->texture = NameOf(sprite->texture() ? static_cast<engine::Object*>(sprite->texture()) : sprite);
    draw->sortingLayer = d.sortingLayer;
    draw->sortingOrder = d.sortingOrder;
    out.push_back(std::move(draw));
  }
}

}  // namespace

void TestKit::Screenshot(const std::string& path) {
  if (path.empty()) throw std::invalid_argument("TestKit.Screenshot: no file name");
  engine::Texture2D image(0, 0);
  if (!engine::RenderBackend::current().ReadScreen(image))
    throw std::runtime_error("TestKit.Screenshot: nothing draws pixels (run the player with --renderer gl)");
  // Encoding and writing share one handler, which puts the path in front of the cause.
  try {
    engine::AtomicFile::Write(path, image.EncodeToPNG(), true);
  } catch (const std::exception& e) {
    throw std::runtime_error("TestKit.Screenshot: cannot write " + path + ": " + e.what());
  }
}

std::vector<std::shared_ptr<TestKit::Draw>> TestKit::DrawList() {
  engine::NullRenderer* record = engine::NullRenderer::Installed();
  if (!record) throw std::runtime_error("TestKit.DrawList: the render backend keeps no frame record");
  const engine::FrameRecord* frame = record->Frame(0);
  if (!frame) throw std::runtime_error("TestKit.DrawList: no frame has been drawn yet");
  std::vector<std::shared_ptr<Draw>> out;
  for (const engine::CameraPass& pass : frame->passes()) {
    for (const engine::DrawRecord& d : pass.draws) {
      if (d.kind == engine::DrawRecord::Kind::Canvas) {
        if (const engine::Canvas* canvas = d.canvas.get()) AddCanvas(*canvas, d, pass.camera.get(), out);
        continue;
      }
      const engine::Renderer* renderer = d.renderer.get();
      // The path below needs the renderer's object, so an entry whose renderer is null is left
      // out.
      if (!renderer) continue;
      auto draw = std::make_shared<Draw>();
      draw->camera = pass.camera.get();
      draw->kind = "Renderer";
      draw->path = PathOf(*renderer->gameObject());
      auto materials = pass.MaterialsOf(d);
      if (!materials.empty()) {
        // Only the first material is reported. Without one, material, shader and texture stay
        // empty and the colour keeps its default.
        if (const engine::Material* m = materials.front().get()) {
          draw->material = m->name();
          draw->shader = NameOf(m->shader());
          draw->color = m->color();
          draw->texture = NameOf(m->mainTexture());
        }
      }
      draw->sortingLayer = d.sortingLayer;
      draw->sortingOrder = d.sortingOrder;
      out.push_back(std::move(draw));
    }
  }
  return out;
}

}  // namespace script

// The waits are Lua: they are the routine bridge's frame steps, checked first.
static constexpr const char kWaits[] = R"LUA(
local Class = ...
local error, type, tostring, floor = error, type, tostring, math.floor

local function count(fn, index, v)
  if type(v) ~= "number" or v < 0 or v ~= floor(v) then
    error("bad argument #" .. index .. " to 'TestKit." .. fn .. "' (whole number of 0 or more expected, got " ..
          (type(v) == "number" and tostring(v) or type(v)) .. ")", 3)
  end
  return v
end

-- Waits n frames (0: none).
function Class.Frames(n)
  n = count("Frames", 1, n)
  if n > 0 then coroutine.step(n) end
end

-- Waits until predicate() gives a true value, checking it now and after each frame, at most
-- maxFrames frames; true when it held, false when the frames ran out.
function Class.Until(predicate, maxFrames)
  if type(predicate) ~= "function" then
    error("bad argument #1 to 'TestKit.Until' (function expected, got " .. type(predicate) .. ")", 2)
  end
  maxFrames = count("Until", 2, maxFrames)
  if predicate() then return true end
  for _ = 1, maxFrames do
    coroutine.step(1)
    if predicate() then return true end
  end
  return false
end
)LUA";

// The lambdas make pointer and button optional for scripts, with 0 for a missing one, so Press(x,
// y) is pointer 0 with the left button. The Lua chunk adds Frames and Until to the class; Until(f,
// 3) calls f up to four times, once immediately and once after each of three frames.
HOSTWERK_BIND_AS(script::TestKit, "TestKit", script::TestOnly) {
  using script::TestKit;
  cls.method("Press",
             [](double x, double y, std::optional<int> pointerId, std::optional<int> button) {
               TestKit::Press(x, y, pointerId.value_or(0), button.value_or(0));
             })
      .method("Move", [](double x, double y, std::optional<int> pointerId) { TestKit::Move(x, y, pointerId.value_or(0)); })
      .method("Release",
              [](double x, double y, std::optional<int> pointerId) { TestKit::Release(x, y, pointerId.value_or(0)); })
      .method("Tap", [](double x, double y, std::optional<int> pointerId) { TestKit::Tap(x, y, pointerId.value_or(0)); })
      .method("Scroll", &TestKit::Scroll)
      .method("Submit", &TestKit::Submit)
      .method("Cancel", &TestKit::Cancel)
      .method("TapObject", &TestKit::TapObject)
      .method("DrawList", &TestKit::DrawList)
      .method("Screenshot", &TestKit::Screenshot)
      .script(kWaits);
}

// A record of TestKit.DrawList(), to read.
HOSTWERK_BIND_AS(script::TestKit::Draw, "TestKitDraw", script::TestOnly) {
  using Draw = script::TestKit::Draw;
  // The camera is held in a Ref, so a function hands out its plain pointer, which is null for the
  // overlay.
  cls.property("camera", [](const Draw& d) { return d.camera.get(); })
      .readonly("kind", &Draw::kind)
      .readonly("path", &Draw::path)
      .readonly("rect", &Draw::rect)
      .readonly("color", &Draw::color)
      .readonly("texture", &Draw::texture)
      .readonly("text", &Draw::text)
      .readonly("material", &Draw::material)
      .readonly("shader", &Draw::shader)
      .readonly("sortingLayer", &Draw::sortingLayer)
      .readonly("sortingOrder", &Draw::sortingOrder);
}
