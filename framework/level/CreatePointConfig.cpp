/*
 * Registers a level's spawn point component with its saved fields and gives checked access to the
 * transforms of its path. The script wrapper carries the TestOnly mark and offers the saved fields
 * plus the two accessors for the path.
 */
#include "framework/level/CreatePointConfig.h"

#include <stdexcept>
#include <string>

#include "engine/core/SavedFields.h"
#include "script/ClassBuilder.h"

HOSTWERK_COMPONENT(CreatePointConfig, engine::Behaviour, engine::Field("openDoor", &CreatePointConfig::openDoor),
                   engine::Field("enterActive", &CreatePointConfig::enterActive),
                   engine::Field("index", &CreatePointConfig::index),
                   engine::Field("targetPostition", &CreatePointConfig::targetPostition),
                   engine::Field("points", &CreatePointConfig::points));

engine::Transform* CreatePointConfig::GetPointChild(int i) const {
  // With three points, 0 to 2 pass while -1 and 3 throw; an empty list refuses every index.
  if (i < 0 || static_cast<size_t>(i) >= points.size())
    throw std::out_of_range("CreatePointConfig.GetPointChild: index " + std::to_string(i) + " outside the " +
                            std::to_string(points.size()) + " points");
  return points[static_cast<size_t>(i)].get();
}

HOSTWERK_WRAP(CreatePointConfig, script::TestOnly) {
  cls.savedFields()
      .method("GetPointsCount", &CreatePointConfig::GetPointsCount)
      .method("GetPointChild", &CreatePointConfig::GetPointChild);
}
