#pragma once
// Base of the components that draw something with materials. `sharedMaterial(s)` are the
// materials as assigned (often shared with other renderers); reading `material(s)` gives this
// renderer its own copies first ("<name> (Instance)"), which it keeps and owns.
#include <memory>
#include <string>
#include <vector>

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/math/Vector4.h"
#include "engine/render/Material.h"

namespace engine {

class Mesh;

class Renderer : public Component {
 public:
  Renderer() = default;
  ~Renderer() override;

  bool enabled() const { return enabled_; }
  void set_enabled(bool v) { enabled_ = v; }

  // The first material, or null.
  Material* sharedMaterial() const;
  void set_sharedMaterial(Material* m);
  // Every slot; a destroyed or unset material reads as null.
  std::vector<Material*> sharedMaterials() const;
  void set_sharedMaterials(const std::vector<Material*>& list);

  // This renderer's own copy of the first material (made on first read), or null when it has
  // none. Setting it assigns the first slot, as sharedMaterial does.
  Material* material();
  void set_material(Material* m) { set_sharedMaterial(m); }
  // Own copies of every slot.
  std::vector<Material*> materials();
  void set_materials(const std::vector<Material*>& list) { set_sharedMaterials(list); }

  int lightmapIndex() const { return lightmapIndex_; }
  void set_lightmapIndex(int i) { lightmapIndex_ = i; }
  // Scale (x, y) and offset (z, w) of the renderer's area in its lightmap.
  const Vector4& lightmapScaleOffset() const { return lightmapScaleOffset_; }
  void set_lightmapScaleOffset(const Vector4& v) { lightmapScaleOffset_ = v; }
  const std::string& sortingLayerName() const { return sortingLayerName_; }
  void set_sortingLayerName(std::string n) {
    sortingLayerName_ = std::move(n);
    sortingLayerSeen_ = 0;
  }
  int sortingOrder() const { return sortingOrder_; }
  void set_sortingOrder(int o) { sortingOrder_ = o; }
  // The position of the sorting layer in the drawing order (SortingLayer.h).
  int sortingLayerValue() const;

  // The material slots without copying the list: for the frame loop. A destroyed or unset
  // material reads as null.
  size_t sharedMaterialCount() const { return shared_.size(); }
  Material* sharedMaterialAt(size_t slot) const { return slot < shared_.size() ? shared_[slot].get() : nullptr; }

  // The mesh this renderer draws, or null when it has none (then nothing is drawn).
  virtual Mesh* drawnMesh() const { return nullptr; }

  // Every renderer that exists (on active objects or not, enabled or not), in the order they
  // were made.
  static const std::vector<Renderer*>& all();

 protected:
  // Lists the renderer in all(); a subclass that overrides it calls this one too.
  void OnAttach() override;

 private:
  Material* OwnCopy(size_t slot);

  bool enabled_ = true;
  std::vector<Ref<Material>> shared_;
  std::vector<std::unique_ptr<Material>> copies_;
  int lightmapIndex_ = -1;
  Vector4 lightmapScaleOffset_{1, 1, 0, 0};
  std::string sortingLayerName_ = "Default";
  int sortingOrder_ = 0;
  mutable int sortingLayerValue_ = 0;
  mutable uint64_t sortingLayerSeen_ = 0;  // SortingLayer::changeCount() when looked up
  size_t listIndex_ = static_cast<size_t>(-1);
};

}  // namespace engine
