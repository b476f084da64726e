#include "framework/effects/test.h"

#include <charconv>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SavedFields.h"
#include "engine/core/Transform.h"
#include "script/ClassBuilder.h"

HOSTWERK_COMPONENT(test, engine::Behaviour, engine::Field("cube", &test::cube), engine::Field("sphere", &test::sphere));

namespace {
// x, y and z of the rotation, each as its shortest round-trip text, joined by three spaces
// and then two.
std::string Components(const engine::Quaternion& q) {
  auto text = [](float v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
  };
  return text(q.x) + "   " + text(q.y) + "  " + text(q.z);
}
}  // namespace

void test::Update() {
  engine::Transform* c = cube.get();
  engine::Transform* s = sphere.get();
  if (!c || !s) return;
  engine::Log::Info(Components(c->rotation()));
  c->LookAt(s->position() + engine::Vector3{0, 0.5f, 0});
  engine::Log::Info("==" + Components(c->rotation()));
}

// Kept from the game's scripts; tests reach it through the test kit.
HOSTWERK_WRAP(test, script::TestOnly) { cls.savedFields(); }
