#pragma once
// Scene-view drawing, an authoring aid: components that draw themselves implement GizmoDrawer,
// and what they draw reaches a sink only while one is installed (an editor view, a test). The
// player installs none, so drawing costs nothing there.
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Vector3.h"

namespace engine {

class GizmoSink {
 public:
  virtual ~GizmoSink() = default;
  virtual void Polyline(const Color& color, const std::vector<Vector3>& points) = 0;
  virtual void Icon(const Vector3& position, std::string_view name) = 0;
};

// A component that draws into the scene view.
class GizmoDrawer {
 public:
  virtual ~GizmoDrawer() = default;
  virtual void OnDrawGizmos() = 0;
};

class Gizmos {
 public:
  // Null removes the sink. The sink is not owned.
  static void SetSink(GizmoSink* sink);
  static GizmoSink* sink();
  static void DrawPolyline(const Color& color, const std::vector<Vector3>& points);
  static void DrawIcon(const Vector3& position, std::string_view name);
  // Asks every drawer on an active object of the loaded scenes to draw; nothing without a sink.
  static void DrawScene();
};

}  // namespace engine
