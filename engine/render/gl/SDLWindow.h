#pragma once
// A desktop window that shows the drawn screen and feeds its mouse into the EventSystem:
// press, move and release of the left, middle and right buttons, and the wheel, through the
// same entry injected input takes. Closing the window asks the application to quit.
#include <memory>
#include <string>

namespace engine {

class Texture2D;

class SDLWindow {
 public:
  // A window of width x height pixels; null, with `error` saying what is missing, when no
  // video device can open one.
  static std::unique_ptr<SDLWindow> Open(int width, int height, const std::string& title, std::string& error);
  ~SDLWindow();
  SDLWindow(const SDLWindow&) = delete;
  SDLWindow& operator=(const SDLWindow&) = delete;

  // Moves the window's queued events into the current EventSystem; false once the window was
  // closed.
  bool PumpEvents();
  // Shows `image` (row 0 at the bottom), scaled to the window.
  void Present(const Texture2D& image);

 private:
  SDLWindow() = default;
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace engine
