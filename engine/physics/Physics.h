#pragma once
// The overlap pass: after every fixed step of the frame loop, every participating collider is
// tested against the others (sweep on x, then an exact box test), and the pairs that began or
// ended touching since the last step raise their events on the behaviours of both objects:
//   a pair with a trigger in it   OnTriggerEnter(other collider) / OnTriggerExit(other collider)
//   two solid colliders           OnCollisionEnter(record naming the other side)
// Events go to the active and enabled behaviours of each collider's object. Two colliders on
// one object never pair; objects whose layers ignore each other (read from the objects at each
// step) never pair either. A pair that ends while both colliders still exist (moved apart,
// disabled, deactivated, layer changed) raises trigger exit; one whose collider was destroyed
// ends silently, since there is nothing left to hand over. Main thread only.
#include <cstddef>
#include <cstdint>

namespace engine {

class Collider;
struct OrientedBox;
struct Vector3;

class Physics {
 public:
  static constexpr int kLayerCount = 32;

  // Runs the pass once (the frame loop does it after each fixed step).
  static void Simulate();

  static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
  // Layers outside [0, 32) are never ignored.
  static bool GetIgnoreLayerCollision(int layer1, int layer2);

  // Whether two world boxes overlap (touching counts). When they do and `normal` is given, it
  // is set to the unit axis of least overlap, pointing from `a` towards `b`, and `depth` to
  // the overlap along it.
  static bool BoxesOverlap(const OrientedBox& a, const OrientedBox& b, Vector3* normal = nullptr, float* depth = nullptr);

  // Pairs touching after the last pass.
  static size_t pairCount();
  // Forgets every pair and every ignored layer pair.
  static void ResetForTests();

 private:
  friend class Collider;
  static void Add(Collider* c);
  static void Remove(Collider* c);
};

}  // namespace engine
