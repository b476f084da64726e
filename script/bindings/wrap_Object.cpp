// The engine's base object for scripts: a name, an instance id, and the statics every engine
// class shares (Destroy, DestroyImmediate, Instantiate).
#include "engine/core/Object.h"

#include "engine/assets/Instantiate.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "script/ClassBuilder.h"

namespace {
using engine::Object;
}  // namespace

// Binds the name and instance id, and the statics that forward to the engine's free functions.
// Those take the object as an argument, and Instantiate chooses between two signatures.
HOSTWERK_WRAP(engine::Object) {
  cls.property("name", [](const Object& o) { return o.name(); },
               [](Object& o, const std::string& n) { o.set_name(n); })
      .method("GetInstanceID", &Object::GetInstanceID)
      .method("Destroy", [](Object* o) { engine::Destroy(o); })
      .method("DestroyImmediate", [](Object* o) { engine::DestroyImmediate(o); })
      .method("Instantiate",
              script::overloads(
                  [](const Object* original, engine::Transform* parent) {
                    // The form with just a parent takes any engine object as the original.
                    return engine::InstantiateObject(original, parent);
                  },
                  [](const engine::GameObject* original, const engine::Vector3& position,
                     const engine::Quaternion& rotation, engine::Transform* parent) {
                    // With a position and a rotation the original must be a game object, and the
                    // parent moves to the fourth place.
                    return engine::Instantiate(original, position, rotation, parent);
                  }));
}
