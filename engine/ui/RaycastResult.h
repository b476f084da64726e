#pragma once
// One hit of a pointer's hit test: the graphic's object and where the pointer met it.
#include "engine/core/Object.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

class GameObject;
class Camera;
class Graphic;

struct RaycastResult {
  Ref<GameObject> gameObject;
  Ref<Graphic> graphic;
  Ref<Camera> eventCamera;  // empty for an overlay canvas
  float distance = 0;       // from the camera along the ray; 0 for an overlay canvas
  int index = 0;            // place in the list of hits, the top one 0
  int depth = 0;            // draw order of the graphic in its canvas
  int sortingOrder = 0;     // of its canvas
  Vector3 worldPosition;
  Vector3 worldNormal;
  Vector2 screenPosition;

  bool isValid() const { return static_cast<bool>(gameObject); }
  void Clear() { *this = RaycastResult{}; }
};

}  // namespace engine
