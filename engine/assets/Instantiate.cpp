/*
 * Clones an object tree in two passes. The first creates the copies of all objects and components,
 * recording each original with its copy in a map; the second carries every registered field across
 * as JSON, translating references through that map. The new root stays inactive throughout both
 * passes and takes the original's own active state last. Cloning a component clones its whole
 * object and then looks the component up in the same map.
 */
#include "engine/assets/Instantiate.h"

#include <stdexcept>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"

namespace engine {
namespace {
using json = nlohmann::json;

// References are written as slots of a table of the original's targets and read back through
// the map from original to copy.
class CloneWriter final : public ReferenceWriter {
 public:
  void Write(const Object* target, json& out) override {
    if (!target) {
      out = nullptr;
      return;
    }
    // The slot is the target's position in the table: the third reference written for a field
    // becomes {"clone": 2}. Repeated targets simply take another slot.
    targets.push_back(target);
    out = json::object({{"clone", targets.size() - 1}});
  }
  std::vector<const Object*> targets;
};

class CloneReader final : public ReferenceReader {
 public:
  // Keeps references to both containers, so they must outlive the reader; Clone makes one for each
  // field.
  CloneReader(const std::vector<const Object*>& targets, const std::unordered_map<const Object*, Object*>& copies)
      : targets_(targets), copies_(copies) {}
  Object* Read(const json& in) override {
    if (in.is_null()) return nullptr;
    const Object* original = targets_.at(in.at("clone").get<size_t>());
    auto it = copies_.find(original);
    // Being in the map with a null copy differs from not being in it: the first gives null, for a
    // component left out, and the second gives the original, which lies outside the tree.
    return it != copies_.end() ? it->second : const_cast<Object*>(original);
  }

 private:
  const std::vector<const Object*>& targets_;
  const std::unordered_map<const Object*, Object*>& copies_;
};

struct Pair {
  const Component* original;
  Component* copy;
};

// Fills the map for the whole subtree before any field is copied, so a field may refer to an
// object that comes later in the tree. The pairs list holds just the components whose fields can
// be copied.
void CopyStructure(const GameObject& original, GameObject& copy, std::unordered_map<const Object*, Object*>& map,
                   std::vector<Pair>& pairs) {
  map[&original] = &copy;
  copy.set_tag(original.tag());
  copy.set_layer(original.layer());
  for (auto& c : original.components()) {
    if (c->destroyed()) continue;
    // The copy already has a transform from its creation, so none is added unless the kinds
    // differ. The copy's transform is fetched again after AddComponent, since that call may have
    // replaced it.
    if (c.get() == original.transform()) {
      // A kind of transform other than the plain one takes the copy's transform's place.
      if (std::string_view(c->TypeName()) != copy.transform()->TypeName()) copy.AddComponent(c->TypeName());
      map[c.get()] = copy.transform();
      pairs.push_back({c.get(), copy.transform()});
      continue;
    }
    Component* added = nullptr;
    const TypeInfo* info = TypeRegistry::Find(c->TypeName());
    if (info && info->add)
      added = copy.AddComponent(c->TypeName());
    else
      Log::Warning("Instantiate: the component class '" + std::string(c->TypeName()) + "' of '" + original.name() +
                   "' is not registered and is not copied");
    map[c.get()] = added;  // references to a component left out read as empty
    if (added) pairs.push_back({c.get(), added});
  }
  // Runs after the component loop, so children are attached to the transform the copy ends up
  // with.
  for (Transform* t : original.transform()->children()) {
    const GameObject& child = *t->gameObject();
    GameObject* kid = GameObject::Create(child.name());
    kid->transform()->SetParent(copy.transform(), false);
    kid->SetActive(child.activeSelf());
    CopyStructure(child, *kid, map, pairs);
  }
}

struct Pose {
  Vector3 position;
  Quaternion rotation;
};

GameObject* Clone(const GameObject& original, Transform* parent, std::unordered_map<const Object*, Object*>& map,
                  const Pose* pose = nullptr) {
  GameObject* root = GameObject::Create(original.name() + "(Clone)");
  root->SetActive(false);  // nothing wakes before every field is set
  if (parent) root->transform()->SetParent(parent, false);
  std::vector<Pair> pairs;
  CopyStructure(original, *root, map, pairs);
  CloneWriter writer;
  for (const Pair& p : pairs) {
    for (const FieldInfo* f : TypeRegistry::Fields(p.original->TypeName())) {
      // A field needs both directions to be copied; otherwise the copy keeps its default value.
      if (!f->get || !f->set) continue;
      json v;
      try {
        // Each field starts with an empty table, so its slots count from 0 and match the reader
        // built from it below.
        writer.targets.clear();
        f->get(*p.original, v, writer);
        CloneReader reader(writer.targets, map);
        f->set(*p.copy, v, reader);
      } catch (const std::exception& e) {
        // A failing field is logged and skipped, and the remaining fields are still copied.
        Log::Error("Instantiate: " + std::string(p.original->TypeName()) + "." + f->name + " of '" +
                   p.original->gameObject()->name() + "': " + e.what());
      }
    }
  }
  // Applied after the fields, because the transform is among the pairs and copying its fields
  // would overwrite the requested pose.
  if (pose) {
    root->transform()->set_position(pose->position);
    root->transform()->set_rotation(pose->rotation);
  }
  root->SetActive(original.activeSelf());
  return root;
}

[[noreturn]] void NullOriginal() { throw std::invalid_argument("The Object you want to instantiate is null."); }
}  // namespace

GameObject* Instantiate(const GameObject* original, Transform* parent) {
  if (!original || original->destroyed()) NullOriginal();
  std::unordered_map<const Object*, Object*> map;
  return Clone(*original, parent, map);
}

GameObject* Instantiate(const GameObject* original, const Vector3& position, const Quaternion& rotation, Transform* parent) {
  if (!original || original->destroyed()) NullOriginal();
  std::unordered_map<const Object*, Object*> map;
  const Pose pose{position, rotation};
  return Clone(*original, parent, map, &pose);
}

Component* InstantiateComponent(const Component* original, Transform* parent) {
  if (!original || original->destroyed() || !original->gameObject()) NullOriginal();
  std::unordered_map<const Object*, Object*> map;
  Clone(*original->gameObject(), parent, map);
  // The entry is null when the component's class is not registered, and so is the result.
  return static_cast<Component*>(map.at(original));
}

Object* InstantiateObject(const Object* original, Transform* parent) {
  if (!original || original->destroyed()) NullOriginal();
  if (auto* go = dynamic_cast<const GameObject*>(original)) return Instantiate(go, parent);
  if (auto* c = dynamic_cast<const Component*>(original)) return InstantiateComponent(c, parent);
  throw std::invalid_argument(std::string("Instantiate: a ") + original->TypeName() + " cannot be cloned");
}

}  // namespace engine
