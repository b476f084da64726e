#include "framework/effects/SpeedLine.h"

#include "engine/core/GameObject.h"
#include "engine/core/SavedFields.h"
#include "engine/core/Transform.h"
#include "script/ClassBuilder.h"

HOSTWERK_COMPONENT(SpeedLine, engine::Behaviour);

void SpeedLine::FixedUpdate() {
  if (++count <= MaxCount) return;
  count = 0;
  engine::Vector3 s = transform()->localScale();
  s.x = -s.x;
  transform()->set_localScale(s);
}

// Kept from the game's scripts; tests reach it through the test kit.
HOSTWERK_WRAP(SpeedLine, script::TestOnly) {}
