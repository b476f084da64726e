#pragma once
// A spawn point of a level: the door it opens, whether it is active on entry, its number, the
// place it leads to and its path.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

class CreatePointConfig : public engine::Behaviour {
 public:
  CreatePointConfig() { SetHooks(0); }

  engine::Ref<engine::GameObject> openDoor;
  bool enterActive = true;
  int32_t index = 0;
  engine::Ref<engine::Transform> targetPostition;
  std::vector<engine::Ref<engine::Transform>> points;

  int GetPointsCount() const { return static_cast<int>(points.size()); }
  // Entry `i` of `points` (empty when that transform has been destroyed); throws
  // std::out_of_range for an index outside the list.
  engine::Transform* GetPointChild(int i) const;
};
