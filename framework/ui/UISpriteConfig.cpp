#include "framework/ui/UISpriteConfig.h"

#include <algorithm>
#include <string>

#include "engine/core/SavedFields.h"
#include "engine/render/Sprite.h"
#include "script/ClassBuilder.h"

HOSTWERK_COMPONENT(UISpriteConfig, engine::Behaviour, engine::Field("m_spriteList", &UISpriteConfig::m_spriteList));

// The list reaches scripts as a sequence (a copy: change it by assigning a whole list, or
// with AddSprite); an empty entry reads as a null sprite.
HOSTWERK_WRAP(UISpriteConfig) {
  using C = UISpriteConfig;
  cls.savedFieldsExcept({"m_spriteList"})
      .property(
          "m_spriteList",
          [](const C& c) {
            std::vector<engine::Sprite*> out;
            out.reserve(c.m_spriteList.size());
            for (const auto& s : c.m_spriteList) out.push_back(s.get());
            return out;
          },
          [](C& c, const std::vector<engine::Sprite*>& list) {
            c.m_spriteList.assign(list.begin(), list.end());
          })
      .method("GetSprite", &C::GetSprite)
      .method("AddSprite", &C::AddSprite)
      .method("Count", &C::Count);
}

engine::Sprite* UISpriteConfig::GetSprite(std::string_view name) const {
  for (const auto& ref : m_spriteList)
    if (engine::Sprite* s = ref.get(); s && s->name() == name) return s;
  return nullptr;
}

void UISpriteConfig::AddSprite(engine::Sprite& sprite) {
  if (std::none_of(m_spriteList.begin(), m_spriteList.end(), [&sprite](const auto& s) { return s.get() == &sprite; }))
    m_spriteList.emplace_back(&sprite);
}
