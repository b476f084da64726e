/*
 * Declares the projector's fields and keeps the list of enabled projectors that active() exposes.
 * OnEnable appends to it and OnDisable removes, so the list is in enabling order. It holds plain
 * pointers, so OnDisable has to run before a projector goes away.
 */
#include "engine/render/Projector.h"

#include <algorithm>

#include "engine/core/SavedFields.h"

namespace engine {

HOSTWERK_COMPONENT(Projector, Behaviour, Field<Projector>("material", &Projector::material, &Projector::set_material),
                   Field<Projector>("nearClipPlane", &Projector::nearClipPlane, &Projector::set_nearClipPlane),
                   Field<Projector>("farClipPlane", &Projector::farClipPlane, &Projector::set_farClipPlane),
                   Field<Projector>("fieldOfView", &Projector::fieldOfView, &Projector::set_fieldOfView),
                   Field<Projector>("aspectRatio", &Projector::aspectRatio, &Projector::set_aspectRatio),
                   Field<Projector>("orthographic", &Projector::orthographic, &Projector::set_orthographic),
                   Field<Projector>("orthographicSize", &Projector::orthographicSize, &Projector::set_orthographicSize),
                   Field<Projector>("ignoreLayers", &Projector::ignoreLayers, &Projector::set_ignoreLayers));

namespace {
// A function-local static is built on first use, so it exists however early a projector is
// enabled.
std::vector<Projector*>& enabledProjectors() {
  static std::vector<Projector*> list;
  return list;
}
}  // namespace

Projector::Projector() { SetHooks(0); }
Projector::~Projector() = default;

// This is the live list, not a copy: enabling or disabling a projector while looping over it
// invalidates the iterators.
const std::vector<Projector*>& Projector::active() { return enabledProjectors(); }

void Projector::OnEnable() { enabledProjectors().push_back(this); }

void Projector::OnDisable() {
  auto& list = enabledProjectors();
  // Keeps the order of the others, and does nothing if this projector is not listed.
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

}  // namespace engine
