// Rays for scripts, as plain values.
#include "engine/math/Ray.h"

#include "script/ClassBuilder.h"

HOSTWERK_BIND_AS(engine::Ray, "Ray") {
  cls.constructor<engine::Vector3, engine::Vector3>().method("GetPoint", &engine::Ray::GetPoint);
}
