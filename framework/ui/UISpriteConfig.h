#pragma once
// A named list of sprites that scripts look sprites up in by name.
#include <string_view>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"

namespace engine {
class Sprite;
}

class UISpriteConfig : public engine::Behaviour {
 public:
  UISpriteConfig() { SetHooks(0); }

  std::vector<engine::Ref<engine::Sprite>> m_spriteList;

  // The first listed sprite named exactly `name` (case-sensitive), or null. Empty entries (a
  // missing or destroyed sprite) are passed over.
  engine::Sprite* GetSprite(std::string_view name) const;
  // Appends the sprite unless it is listed already.
  void AddSprite(engine::Sprite& sprite);
  // The length of the list, empty entries included.
  int Count() const { return static_cast<int>(m_spriteList.size()); }
};
