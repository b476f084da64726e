/*
 * Keeps the process-wide list of renderers and, for each one, its material slots and a cached
 * sorting layer position. OnAttach appends a renderer and remembers its index; the destructor uses
 * that index to null the entry, and the next all() closes the gaps. Reading material() or
 * materials() puts an owned copy into the slot itself, so sharedMaterial() returns the copy from
 * then on.
 */
#include "engine/render/Renderer.h"

#include <algorithm>

#include "engine/core/SavedFields.h"
#include "engine/render/SortingLayer.h"

namespace engine {

HOSTWERK_COMPONENT_ABSTRACT(Renderer, Component,
                            Field<Renderer>("enabled", &Renderer::enabled, &Renderer::set_enabled),
                            Field<Renderer>("sharedMaterials", &Renderer::sharedMaterials, &Renderer::set_sharedMaterials),
                            Field<Renderer>("lightmapIndex", &Renderer::lightmapIndex, &Renderer::set_lightmapIndex),
                            Field<Renderer>("lightmapScaleOffset", &Renderer::lightmapScaleOffset,
                                            &Renderer::set_lightmapScaleOffset),
                            Field<Renderer>("sortingLayerName", &Renderer::sortingLayerName, &Renderer::set_sortingLayerName),
                            Field<Renderer>("sortingOrder", &Renderer::sortingOrder, &Renderer::set_sortingOrder));

namespace {
// In the order the renderers were made. A destroyed one leaves a null until the next read.
struct List {
  std::vector<Renderer*> renderers;
  bool holes = false;
};
List& list() {
  static List l;
  return l;
}
}  // namespace

// Closes gaps in place and keeps the order: [A, null, C] becomes [A, C], and C's index drops from
// 2 to 1 so that its destructor still finds it. The result is the live list, so a renderer
// destroyed while a caller walks it shows up there as null.
const std::vector<Renderer*>& Renderer::all() {
  List& l = list();
  if (l.holes) {
    l.holes = false;
    size_t w = 0;
    for (Renderer* r : l.renderers)
      if (r) {
        r->listIndex_ = w;
        l.renderers[w++] = r;
      }
    l.renderers.resize(w);
  }
  return l.renderers;
}

void Renderer::OnAttach() {
  listIndex_ = list().renderers.size();
  list().renderers.push_back(this);
}

// The change count starts at 1 and only rises, so the 0 stored by set_sortingLayerName never
// matches it and forces a new lookup.
int Renderer::sortingLayerValue() const {
  if (sortingLayerSeen_ != SortingLayer::changeCount()) {
    sortingLayerValue_ = SortingLayer::GetLayerValueFromName(sortingLayerName_);
    sortingLayerSeen_ = SortingLayer::changeCount();
  }
  return sortingLayerValue_;
}

Renderer::~Renderer() {
  List& l = list();
  // A renderer that was never attached still has the largest size_t as its index and fails the
  // bounds test.
  if (listIndex_ < l.renderers.size() && l.renderers[listIndex_] == this) {
    l.renderers[listIndex_] = nullptr;
    l.holes = true;
  }
}

Material* Renderer::sharedMaterial() const { return shared_.empty() ? nullptr : shared_.front().get(); }

void Renderer::set_sharedMaterial(Material* m) {
  if (shared_.empty())
    shared_.emplace_back(m);
  else
    shared_.front() = m;
}

std::vector<Material*> Renderer::sharedMaterials() const {
  std::vector<Material*> out;
  out.reserve(shared_.size());
  for (auto& r : shared_) out.push_back(r.get());
  return out;
}

void Renderer::set_sharedMaterials(const std::vector<Material*>& list) {
  shared_.assign(list.begin(), list.end());
}

// The slot must exist. A slot that already holds one of this renderer's copies is returned as it
// is, so repeated reads do not copy again. The same material in two slots gives two separate
// copies, since only the slot being read is replaced.
Material* Renderer::OwnCopy(size_t slot) {
  Material* current = shared_[slot].get();
  if (!current) return nullptr;
  for (auto& c : copies_)
    if (c.get() == current) return current;
  auto copy = std::make_unique<Material>(*current);
  copy->set_name(current->name() + " (Instance)");
  Material* raw = copy.get();
  copies_.push_back(std::move(copy));
  shared_[slot] = raw;
  return raw;
}

Material* Renderer::material() { return shared_.empty() ? nullptr : OwnCopy(0); }

std::vector<Material*> Renderer::materials() {
  std::vector<Material*> out;
  out.reserve(shared_.size());
  for (size_t i = 0; i < shared_.size(); ++i) out.push_back(OwnCopy(i));
  return out;
}

}  // namespace engine
