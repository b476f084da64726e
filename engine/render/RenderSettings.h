#pragma once
// The global render state that is not part of any camera: distance fog and the ambient light.
// It belongs to the
// process, not to a scene: loading or unloading a scene leaves it as it is (fog switched off
// stays off until something switches it on again).
#include "engine/math/Color.h"

namespace engine {

// How fog thickens with distance. The numbers are the saved form.
enum class FogMode { Linear = 1, Exponential = 2, ExponentialSquared = 3 };

// The fog as a pass draws it (also what a frame record keeps).
struct FogSettings {
  bool enabled = false;
  Color color{0.5f, 0.5f, 0.5f, 1};
  FogMode mode = FogMode::ExponentialSquared;
  float density = 0.01f;        // exponential modes
  float startDistance = 0;      // linear mode: where fog begins
  float endDistance = 300;      // linear mode: where fog is total
  bool operator==(const FogSettings&) const = default;
};

class RenderSettings {
 public:
  static bool fog() { return state().enabled; }
  static void set_fog(bool on) { state().enabled = on; }
  static const Color& fogColor() { return state().color; }
  static void set_fogColor(const Color& c) { state().color = c; }
  static FogMode fogMode() { return state().mode; }
  // A number outside 1..3 is refused (the mode stays); false then.
  static bool set_fogMode(FogMode m);
  static float fogDensity() { return state().density; }
  static void set_fogDensity(float d) { state().density = d; }
  static float fogStartDistance() { return state().startDistance; }
  static void set_fogStartDistance(float d) { state().startDistance = d; }
  static float fogEndDistance() { return state().endDistance; }
  static void set_fogEndDistance(float d) { state().endDistance = d; }

  // The light every surface receives from all around, whatever lights the scene has.
  static const Color& ambientLight() { return ambient(); }
  static void set_ambientLight(const Color& c) { ambient() = c; }

  // Everything at once, as a pass reads it.
  static const FogSettings& fogSettings() { return state(); }
  // Back to the values of a fresh process.
  static void Reset();

 private:
  static FogSettings& state();
  static Color& ambient();
};

}  // namespace engine
