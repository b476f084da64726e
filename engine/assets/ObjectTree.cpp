/*
 * Turns saved JSON into live object trees and back. Building first creates all nodes and
 * components under an inactive root, then places the root, then applies the saved fields through a
 * reader that resolves paths from that root, and finally sets the root's active state. Saving
 * walks the tree depth first and writes references as the same kind of path, or as asset
 * references for targets outside it. The order in building matters: references can resolve only
 * once the whole tree exists, and a failure at any step destroys the partial tree.
 */
#include "engine/assets/ObjectTree.h"

#include <nlohmann/json.hpp>

#include "engine/assets/AssetReference.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

namespace engine {
namespace {
using json = nlohmann::json;

// A null component stands for the node's transform, which is looked up when the fields are
// applied. The saved pointer leads into the caller's JSON, so that document must stay unchanged
// during the build.
struct BuiltComponent {
  Component* component;
  const json* saved;
};
struct BuiltNode {
  std::string path;  // from the root, "" for the root
  GameObject* object = nullptr;
  std::vector<BuiltComponent> components;
};

// The root's path is empty, so its name never appears in a path: a child gives "Arm" and its child
// "Arm/Hand".
std::string Join(const std::string& parent, const std::string& name) { return parent.empty() ? name : parent + "/" + name; }
std::string Where(const std::string& path) { return path.empty() ? std::string("the root") : "'" + path + "'"; }

// The k-th component of `go` that is a `type` (by registry name).
Component* NthComponent(const GameObject& go, std::string_view type, int index) {
  // The counter moves on only for live components that match, and IsA lets derived classes match
  // too. TreeWriter counts the same way, so the indexes agree.
  int k = 0;
  for (auto& c : go.components())
    if (!c->destroyed() && TypeRegistry::IsA(c->TypeName(), type) && k++ == index) return c.get();
  return nullptr;
}

class TreeReader final : public ReferenceReader {
 public:
  TreeReader(GameObject* root, AssetResolver* assets) : root_(root), assets_(assets) {}

  Object* Read(const json& in) override {
    if (in.is_null()) return nullptr;
    if (!in.is_object()) throw std::runtime_error("not a reference: " + in.dump());
    // "ref" decides the form: with it the target is in this tree, and without it the value must be
    // an asset reference.
    auto ref = in.find("ref");
    if (ref == in.end()) {
      if (IsAssetReference(in)) return ResolveAssetReference(in, assets_);
      throw std::runtime_error("not a reference: " + in.dump());
    }
    if (!ref->is_string()) throw std::runtime_error("\"ref\" must be a path");
    const std::string path = ref->get<std::string>();
    GameObject* go = root_;
    // An empty path means the root itself and skips the search.
    if (!path.empty()) {
      Transform* t = root_->transform()->Find(path);
      if (!t) {
        Log::Warning("object tree '" + root_->name() + "': no object at '" + path + "'; the reference is left empty");
        return nullptr;
      }
      go = t->gameObject();
    }
    auto comp = in.find("component");
    if (comp == in.end()) return go;
    if (!comp->is_string()) throw std::runtime_error("\"component\" must be a class name");
    int index = 0;
    // Left out, the index is 0, the first match. Negative or fractional numbers throw.
    if (auto i = in.find("index"); i != in.end()) {
      if (!i->is_number_integer() || i->get<int64_t>() < 0) throw std::runtime_error("\"index\" must be a count");
      index = i->get<int>();
    }
    const std::string type = comp->get<std::string>();
    if (Component* c = NthComponent(*go, type, index)) return c;
    Log::Warning("object tree '" + root_->name() + "': " + Where(path) + " has no " + type + " component #" +
                 std::to_string(index) + "; the reference is left empty");
    return nullptr;
  }

 private:
  GameObject* root_;
  AssetResolver* assets_;
};

class TreeWriter final : public ReferenceWriter {
 public:
  explicit TreeWriter(const GameObject& root) : root_(root) {}

  void Write(const Object* target, json& out) override {
    if (!target) {
      out = nullptr;
      return;
    }
    // For a component, the owning object decides whether the target lies in the tree and what its
    // path is; a target that is neither a component nor an object leaves both null and can only be
    // saved as an asset.
    const auto* comp = dynamic_cast<const Component*>(target);
    const auto* go = comp ? comp->gameObject() : dynamic_cast<const GameObject*>(target);
    if (target->dontSave() || (go && go->dontSave())) {
      // Made at run time and never saved: nothing to point at in the saved form.
      out = nullptr;
      return;
    }
    if (go && go->transform()->IsChildOf(root_.transform())) {
      out = json::object();
      out["ref"] = PathOf(*go);
      if (comp == go->transform()) {
        // Whatever kind the transform is, a reference to it stays valid if its kind changes.
        out["component"] = "Transform";
      } else if (comp) {
        out["component"] = comp->TypeName();
        // Counts the matching components before this one. The first is written without an index,
        // the third gets 2.
        int k = 0;
        for (auto& c : go->components()) {
          if (c.get() == comp) break;
          if (!c->destroyed() && TypeRegistry::IsA(c->TypeName(), comp->TypeName())) ++k;
        }
        if (k > 0) out["index"] = k;
      }
      return;
    }
    // Reached by targets outside the tree, where a recorded origin is the one way left to name
    // them.
    if (AssetOrigins::Find(*target)) {
      WriteAssetReference(*target, out);
      return;
    }
    Log::Warning("saving '" + root_.name() + "': a reference to '" + target->name() +
                 "' outside the tree is no asset and is saved as empty");
    out = nullptr;
  }

  // Climbs from the object towards the root, putting each name in front: "Hand" becomes
  // "Arm/Hand". The root gives "", which TreeReader takes as the root.
  std::string PathOf(const GameObject& go) const {
    std::string path;
    for (const Transform* t = go.transform(); t && t != root_.transform(); t = t->parent())
      path = path.empty() ? t->gameObject()->name() : t->gameObject()->name() + "/" + path;
    return path;
  }

 private:
  const GameObject& root_;
};

// Gives null when the key is absent and otherwise a pointer into the node, valid as long as the
// node is. A present value of the wrong type throws, and that includes an explicit null.
const json* Member(const json& node, const char* key, bool (json::*check)() const noexcept, const char* what,
                   const std::string& path) {
  auto it = node.find(key);
  if (it == node.end()) return nullptr;
  if (!((*it).*check)()) throw AssetError("object tree: \"" + std::string(key) + "\" of " + Where(path) + " must be " + what);
  return &*it;
}

GameObject* CreateNode(const json& node, GameObject* parent, const std::string& parentPath, int depth,
                       std::vector<BuiltNode>& built, GameObject*& root) {
  // The root has depth 0, so a node at depth 200 is accepted and one at 201 throws.
  if (depth > ObjectTree::kMaxDepth) throw AssetError("object tree: nested deeper than " + std::to_string(ObjectTree::kMaxDepth));
  if (!node.is_object()) throw AssetError("object tree: a node below " + Where(parentPath) + " is not a JSON object");
  std::string name = "GameObject";
  // The node's own path is not known until its name is read, so an error here names the parent.
  if (auto* n = Member(node, "name", &json::is_string, "a string", parentPath)) name = n->get<std::string>();
  const std::string path = parent ? Join(parentPath, name) : std::string();

  GameObject* go = GameObject::Create(name);
  if (!parent) {
    // Handed to Build through the reference parameter at once, so Build can destroy the tree if
    // anything below throws.
    root = go;
    go->SetActive(false);  // nothing wakes before every field is set
  } else {
    go->transform()->SetParent(parent->transform(), false);
    // Read for children only. The root's saved state is left to Build, since applying it here
    // could wake components before their fields are set.
    if (auto* a = Member(node, "active", &json::is_boolean, "true or false", path)) go->SetActive(a->get<bool>());
  }
  if (auto* t = Member(node, "tag", &json::is_string, "a string", path)) go->set_tag(t->get<std::string>());
  if (auto* l = Member(node, "layer", &json::is_number_integer, "a layer number", path)) {
    // Checked as a 64-bit value before narrowing, so 4294967296 is refused and does not turn into
    // layer 0.
    const int64_t layer = l->get<int64_t>();
    if (layer < 0 || layer > 31) throw AssetError("object tree: layer of " + Where(path) + " must be 0 to 31");
    go->set_layer(static_cast<int>(layer));
  }

  BuiltNode record{path, go, {}};
  if (auto* comps = Member(node, "components", &json::is_array, "an array", path)) {
    for (const json& c : *comps) {
      if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
        throw AssetError("object tree: a component of " + Where(path) + " has no \"type\"");
      const std::string type = c["type"].get<std::string>();
      if (type == "Transform" || type == "RectTransform") {
        // The node's transform, whatever kind it ends up as (a graphic makes it a
        // RectTransform): resolved when the fields are set.
        if (type == "RectTransform") go->AddComponent(type);
        // Stored as null because a component added later may replace the transform, which would
        // leave a pointer taken now out of date.
        record.components.push_back({nullptr, &c});
        continue;
      }
      const TypeInfo* info = TypeRegistry::Find(type);
      if (!info || !info->add) {
        Log::Warning("object tree: " + Where(path) + " of '" + (root ? root->name() : name) + "' names the unknown component class '" +
                     type + "'; it is left out");
        continue;
      }
      Component* added = go->AddComponent(type);
      if (added) record.components.push_back({added, &c});
    }
  }
  // Recorded before the children are created, so fields are later applied to a parent before its
  // descendants.
  built.push_back(std::move(record));
  if (auto* kids = Member(node, "children", &json::is_array, "an array", path))
    for (const json& k : *kids) CreateNode(k, go, path, depth + 1, built, root);
  return go;
}

// Goes through the registered fields, not the saved keys: a field missing from the data keeps its
// default, and a key that matches no field is ignored. An AssetError passes through unchanged,
// while other exceptions are wrapped to name the node, class and field.
void ApplyFields(Component& c, const json& saved, ReferenceReader& reader, const std::string& path) {
  for (const FieldInfo* f : TypeRegistry::Fields(c.TypeName())) {
    auto it = saved.find(f->name);
    if (it == saved.end() || !f->set) continue;
    try {
      f->set(c, *it, reader);
    } catch (const AssetError&) {
      throw;
    } catch (const std::exception& e) {
      throw AssetError("object tree: " + Where(path) + ", " + c.TypeName() + "." + f->name + ": " + e.what());
    }
  }
}

// Components and children marked dontSave are skipped, the children with everything below them.
// TreeWriter writes null for references to such targets, so the saved tree has no paths to nodes
// that were left out.
void WriteNode(const GameObject& go, TreeWriter& writer, json& out) {
  out = json::object();
  out["name"] = go.name();
  out["active"] = go.activeSelf();
  out["tag"] = go.tag();
  out["layer"] = go.layer();
  json comps = json::array();
  for (auto& c : go.components()) {
    if (c->destroyed() || c->dontSave()) continue;
    if (!TypeRegistry::Find(c->TypeName())) {
      Log::Warning("saving '" + go.name() + "': the component class '" + std::string(c->TypeName()) +
                   "' is not registered and is not saved");
      continue;
    }
    json cj = json::object();
    cj["type"] = c->TypeName();
    for (const FieldInfo* f : TypeRegistry::Fields(c->TypeName())) {
      // A field that cannot be read is left out of the JSON, so a later build leaves it at its
      // default.
      if (!f->get) continue;
      json v;
      f->get(*c, v, writer);
      cj[f->name] = std::move(v);
    }
    comps.push_back(std::move(cj));
  }
  out["components"] = std::move(comps);
  json kids = json::array();
  for (Transform* t : go.transform()->children()) {
    if (t->gameObject()->dontSave()) continue;
    json k;
    WriteNode(*t->gameObject(), writer, k);
    kids.push_back(std::move(k));
  }
  out["children"] = std::move(kids);
}
}  // namespace

GameObject* ObjectTree::Build(const json& node, const TreePlacement& where, AssetResolver* assets) {
  std::vector<BuiltNode> built;
  GameObject* root = nullptr;  // set as soon as the root exists, so that a failure removes it
  try {
    CreateNode(node, nullptr, std::string(), 0, built, root);
    // A parent takes precedence over a scene; with neither, the root stays where its creation put
    // it.
    if (where.parent)
      root->transform()->SetParent(where.parent, false);
    else if (where.scene)
      MoveToScene(root, where.scene);
    // Made once every node exists, so a field may refer to a node that comes later in the
    // document.
    TreeReader reader(root, assets);
    for (auto& n : built)
      for (auto& c : n.components)
        ApplyFields(c.component ? *c.component : *n.object->transform(), *c.saved, reader, n.path);
    // A root without "active" becomes active. This comes after all fields are applied, because
    // activation is what lets components wake.
    bool active = true;
    if (auto* a = Member(node, "active", &json::is_boolean, "true or false", std::string())) active = a->get<bool>();
    root->SetActive(active);
  } catch (const AssetError&) {
    if (root) DestroyImmediate(root);
    throw;
  } catch (const std::exception& e) {
    // Other exceptions, such as those from the JSON library, are turned into AssetError, so
    // callers have one type to catch.
    if (root) DestroyImmediate(root);
    throw AssetError(std::string("object tree: ") + e.what());
  }
  return root;
}

void ObjectTree::Write(const GameObject& root, json& out) {
  TreeWriter writer(root);
  WriteNode(root, writer, out);
}

Scene* ObjectTree::TemplateScene() {
  // Never destroyed: templates may outlive static destruction order.
  static Scene* scene = [] {
    auto* s = new Scene("Templates", -1);
    s->set_holdsAssets(true);
    return s;
  }();
  return scene;
}

// Does nothing for a null argument or when the root is already in the scene. A parented object is
// detached first and keeps its local placement, so its world placement can change.
void ObjectTree::MoveToScene(GameObject* root, Scene* scene) {
  if (!root || !scene || root->scene() == scene) return;
  if (root->transform()->parent()) root->transform()->SetParent(nullptr, false);
  // Must come before the scene is changed below, while scene() still gives the old scene whose
  // root list holds this object.
  if (root->scene()) root->scene()->RemoveRoot(root);
  World::Instance().SetSceneRecursive(root, scene);
  scene->AddRoot(root);
  // Comes last, when the tree belongs to its new scene and is listed among its roots.
  World::Instance().RefreshActive(root);
}

}  // namespace engine
