// Projectors for scripts: what a shadow or decal projects, and how.
#include "engine/render/Projector.h"

#include "script/ClassBuilder.h"

HOSTWERK_WRAP(engine::Projector) {
  cls.savedFields();  // material, clip planes, fieldOfView, aspectRatio, orthographic, orthographicSize, ignoreLayers
}
