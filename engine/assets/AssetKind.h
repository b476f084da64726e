#pragma once
// The kinds of asset a bundle (or the built-in resource folder) holds, the engine object type
// each one loads as, and how a requested type name matches an object type.
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Object;

enum class AssetKind { Prefab, Scene, TextAsset, Texture2D, Sprite, Material, AssetBundleManifest, Clip, StateMachine, Mesh };

// "Prefab", "Scene", ... as the bundle index writes them; nullopt for an unknown name.
std::optional<AssetKind> AssetKindFromName(std::string_view name);
const char* AssetKindName(AssetKind kind);
// The engine type an asset of this kind loads as ("GameObject" for a prefab); scenes load
// through scene loads, not as objects, and answer "Scene".
const char* AssetKindObjectType(AssetKind kind);
// The kind of a source file by its extension, without regard to case: .prefab, .scene, .png,
// .jpg/.jpeg, .sprite, .mat, .manifest, .clip, .statemachine, .mesh, and text (.txt .bytes .json .lua .xml .csv .html .htm
// .yaml .yml .fnt). nullopt for anything else.
std::optional<AssetKind> AssetKindForFile(std::string_view fileName);

// Whether an object of type `objectType` answers a request for `wanted`: an empty name and
// "Object" take anything, "Prefab" means "GameObject", "Texture" takes "Texture2D", and a kind's name
// takes its object type ("Clip": "AnimationClip", "StateMachine": "AnimatorController").
bool AssetTypeMatches(std::string_view objectType, std::string_view wanted);
bool AssetTypeMatches(const Object& object, std::string_view wanted);

// Lower-cased ASCII copy, for names matched without regard to case.
std::string AsciiLower(std::string_view s);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace engine
