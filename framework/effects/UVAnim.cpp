/*
 * Start picks one material by index, and Update adds a fixed step to an offset kept here and
 * writes it to that material.
 */
#include "framework/effects/UVAnim.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/SavedFields.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "script/ClassBuilder.h"

HOSTWERK_COMPONENT(UVAnim, engine::Behaviour, engine::Field("matIndex", &UVAnim::matIndex),
                   engine::Field("textureName", &UVAnim::textureName), engine::Field("xSpeed", &UVAnim::xSpeed),
                   engine::Field("ySpeed", &UVAnim::ySpeed));

void UVAnim::Start() {
  engine::Renderer* renderer = gameObject()->GetComponent<engine::Renderer>();
  // An index out of range leaves `mat` empty, and Update then does nothing.
  if (!renderer || matIndex < 0 || static_cast<size_t>(matIndex) >= renderer->sharedMaterialCount()) return;
  mat = renderer->materials()[static_cast<size_t>(matIndex)];
}

void UVAnim::Update() {
  engine::Material* m = mat.get();
  if (!m || (xSpeed == 0 && ySpeed == 0)) return;
  // The sum starts at (0, 0), replacing whatever offset the material had, and is not wrapped: a
  // speed of 0.01 reaches about 1 after 100 frames.
  offset.x += xSpeed;
  offset.y += ySpeed;
  m->SetTextureOffset(textureName, offset);
}

// Kept from the game's scripts; tests reach it through the test kit.
HOSTWERK_WRAP(UVAnim, script::TestOnly) { cls.savedFields(); }
