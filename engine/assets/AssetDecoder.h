#pragma once
// Turns an asset's saved bytes into engine objects, for bundles and built-in resources alike.
//   Prefab     an object tree (ObjectTree.h), built as a template in the template scene
//   TextAsset  the bytes
//   Texture2D  a PNG or JPEG image
//   Sprite     {"texture": <asset reference>, "rect": [x, y, w, h], "pivot": [x, y],
//               "pixelsPerUnit": n, "border": [l, b, r, t]} (all but the texture optional)
//   Material   {"shader": name, "renderQueue": n, "keywords": [..], "colors": {name: [r,g,b,a]},
//               "floats": {name: n}, "vectors": {name: [x,y,z,w]}, "matrices": {name: [16 numbers]},
//               "textures": {name: {"texture": <asset reference>, "offset": [x,y], "scale": [x,y]}}}
//   AssetBundleManifest  {bundle: [direct dependencies]}
//   Clip, StateMachine   see engine/animation/AnimationClip.h and AnimatorController.h
//   Mesh       see engine/render/Mesh.h
// A shader name no shader carries yet is registered: the material brings its shader.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/assets/AssetKind.h"
#include "engine/core/Object.h"

namespace engine {

class GameObject;
class AssetResolver;

struct DecodedAsset {
  std::unique_ptr<Object> object;  // set for every kind but Prefab; the caller owns it
  GameObject* tree = nullptr;      // a Prefab's template (the world owns it)
  Object* get() const;
};

// `name` becomes the object's name (the tree's root keeps a name of its own if it has one).
// Throws AssetError (ObjectTree.h) for bytes that are not an asset of that kind, and for scenes,
// which load through SceneLoader.
DecodedAsset DecodeAsset(AssetKind kind, std::span<const uint8_t> bytes, const std::string& name, AssetResolver* resolver);

// The name without its last extension ("PanelLogin.prefab" -> "PanelLogin").
std::string AssetStem(std::string_view name);

}  // namespace engine
