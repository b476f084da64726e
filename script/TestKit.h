#pragma once
// The test kit: what a game team's test script drives the game with, headless. It exists only
// in machines made with the test kit on (hostwerk-player --test-kit or --test; see
// Binding::SetTestKit), as the global TestKit; a device build never has it.
//
// Input goes through the event system's own entry, as a finger's or the window's would:
// screen pixels (what Camera.WorldToScreenPoint gives), queued and handled in order at the
// next frame's beginning. TestKit.Frames(n) and TestKit.Until(predicate, maxFrames) wait inside
// a routine (coroutine.start, or a test run by --test).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Color.h"
#include "engine/math/Rect.h"

namespace engine {
class Camera;
class GameObject;
}

namespace script {

class TestKit {
 public:
  // A touch from 0 up, the mouse below 0; button 0 (left), 1 (right) or 2 (middle).
  static void Press(double x, double y, int pointerId, int button);
  static void Move(double x, double y, int pointerId);
  // Releases the button the pointer was pressed with.
  static void Release(double x, double y, int pointerId);
  // A press and a release at one point, handled in the same frame.
  static void Tap(double x, double y, int pointerId);
  static void Scroll(double x, double y, double dx, double dy);
  static void Submit();
  static void Cancel();
  // Taps the centre of the screen rectangle of the active UI element at `path` (a name or a
  // path from a root, as GameObject.Find takes it). Throws, naming the path, when there is no
  // such element.
  static void TapObject(const std::string& path);

  // One thing the last frame drew: a renderer, or a graphic of a canvas the frame drew.
  struct Draw {
    engine::Ref<engine::Camera> camera;  // empty: the screen overlay
    std::string kind;                    // "Renderer", or the graphic's class ("Image", "Text", ...)
    std::string path;                    // the object's path from its root
    std::optional<engine::Rect> rect;    // a graphic's screen rectangle
    engine::Color color;                 // a graphic's drawn colour, a renderer's material colour
    std::string texture;                 // the name of what it shows, if anything
    std::string text;                    // a text's text
    std::string material, shader;        // a renderer's first material and its shader
    int sortingLayer = 0, sortingOrder = 0;
  };
  // What the last rendered frame drew, in drawing order: pass after pass, and in a pass each
  // renderer, or each active graphic of a canvas in the order of the hierarchy. Throws when no
  // frame record is kept (no null renderer) or no frame was drawn yet.
  static std::vector<std::shared_ptr<Draw>> DrawList();
  // Writes the screen as drawn so far to `path` as a PNG (a temporary file renamed over it).
  // Throws when the backend draws no pixels (the null renderer) or the file cannot be written.
  static void Screenshot(const std::string& path);

  // The screen rectangle, in pixels, of a UI element: its corners through its canvas's camera
  // (none for an overlay canvas).
  static engine::Rect ScreenRect(const engine::GameObject& go);
};

}  // namespace script
