/*
 * Decodes saved bytes by asset kind, with DecodeAsset as the entry that picks the route. Materials
 * and sprites are read here from JSON: plain values go through Value, references to other assets
 * through ReferencedAs and the caller's resolver. The remaining kinds hand their bytes to their
 * own classes. Helpers here rethrow failures as AssetError with the asset's name in front, so a
 * log line shows which asset and which field was bad. A prefab comes back as a tree, the other
 * decodable kinds as an owned object.
 */
#include "engine/assets/AssetDecoder.h"

#include "engine/animation/AnimationClip.h"
#include "engine/animation/AnimatorController.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/assets/AssetReference.h"
#include "engine/assets/ObjectTree.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/GameObject.h"
#include "engine/core/SavedFields.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"

namespace engine {
namespace {
using json = nlohmann::json;

// Fills the reader parameter that the codecs require when a plain value is decoded; a reference
// met there reads as null.
class NoReferences final : public ReferenceReader {
 public:
  Object* Read(const json&) override { return nullptr; }
};

json ParseJson(std::span<const uint8_t> bytes, const std::string& name) {
  json j = json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (j.is_discarded()) throw AssetError("'" + name + "' is not valid JSON");
  return j;
}

// Reads one value through its codec and puts `what` before a failure, for example "material 'Wood'
// renderQueue: " followed by the codec's message.
template <class T>
T Value(const json& j, const std::string& what) {
  NoReferences none;
  try {
    return saved::Codec<T>::Read(j, none);
  } catch (const std::exception& e) {
    throw AssetError(what + ": " + e.what());
  }
}

// A reference that resolves to nothing returns null and leaves the decision to the caller: a
// material sets the null texture, a sprite refuses it. An object of the wrong type throws, naming
// the type it has.
template <class T>
T* ReferencedAs(const json& ref, AssetResolver* resolver, const std::string& what) {
  Object* o = nullptr;
  try {
    o = ResolveAssetReference(ref, resolver);
  } catch (const std::exception& e) {
    throw AssetError(what + ": " + e.what());
  }
  if (!o) return nullptr;
  if (auto* t = dynamic_cast<T*>(o)) return t;
  throw AssetError(what + ": '" + o->name() + "' is a " + o->TypeName());
}

// A missing key gives a shared empty object, so the caller's loop simply runs zero times. It is
// static because a reference is returned; in the other case the reference points into `j`, which
// must outlive it. A key that is present but null is not an object and throws.
const json& ObjectOf(const json& j, const char* key, const std::string& name) {
  static const json empty = json::object();
  auto it = j.find(key);
  if (it == j.end()) return empty;
  if (!it->is_object()) throw AssetError("'" + name + "': \"" + key + "\" must be an object");
  return *it;
}

std::unique_ptr<Object> DecodeMaterial(std::span<const uint8_t> bytes, const std::string& name, AssetResolver* resolver) {
  json j = ParseJson(bytes, name);
  if (!j.is_object()) throw AssetError("material '" + name + "' is not a JSON object");
  Shader* shader = nullptr;
  // A missing or null shader is accepted and leaves the pointer null; any other value that is not
  // a string throws.
  if (auto s = j.find("shader"); s != j.end() && !s->is_null()) {
    if (!s->is_string()) throw AssetError("material '" + name + "': \"shader\" must be a name");
    shader = Shader::Register(s->get<std::string>());
  }
  auto m = std::make_unique<Material>(shader);
  m->set_name(name);
  const std::string where = "material '" + name + "'";
  if (auto q = j.find("renderQueue"); q != j.end()) m->set_renderQueue(Value<int>(*q, where + " renderQueue"));
  if (auto k = j.find("keywords"); k != j.end())
    for (auto& kw : Value<std::vector<std::string>>(*k, where + " keywords")) m->EnableKeyword(kw);
  for (auto& [p, v] : ObjectOf(j, "colors", name).items()) m->SetColor(p, Value<Color>(v, where + " " + p));
  for (auto& [p, v] : ObjectOf(j, "floats", name).items()) m->SetFloat(p, Value<float>(v, where + " " + p));
  for (auto& [p, v] : ObjectOf(j, "vectors", name).items()) m->SetVector(p, Value<Vector4>(v, where + " " + p));
  for (auto& [p, v] : ObjectOf(j, "matrices", name).items()) m->SetMatrix(p, Value<Matrix4x4>(v, where + " " + p));
  // The three parts of a texture entry are independent, so an entry may set just an offset or a
  // scale without naming a texture.
  for (auto& [p, v] : ObjectOf(j, "textures", name).items()) {
    if (!v.is_object()) throw AssetError(where + " texture " + p + " must be an object");
    if (auto t = v.find("texture"); t != v.end()) m->SetTexture(p, ReferencedAs<Texture>(*t, resolver, where + " " + p));
    if (auto o = v.find("offset"); o != v.end()) m->SetTextureOffset(p, Value<Vector2>(*o, where + " " + p + " offset"));
    if (auto s = v.find("scale"); s != v.end()) m->SetTextureScale(p, Value<Vector2>(*s, where + " " + p + " scale"));
  }
  return m;
}

std::unique_ptr<Object> DecodeSprite(std::span<const uint8_t> bytes, const std::string& name, AssetResolver* resolver) {
  json j = ParseJson(bytes, name);
  const std::string where = "sprite '" + name + "'";
  if (!j.is_object() || !j.contains("texture")) throw AssetError(where + " names no texture");
  auto* tex = ReferencedAs<Texture2D>(j["texture"], resolver, where);
  // The texture cannot be missing, since the default rect and the bounds check below take their
  // size from it.
  if (!tex) throw AssetError(where + ": its texture is not available");
  Rect rect(0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height()));
  if (auto r = j.find("rect"); r != j.end()) rect = Value<Rect>(*r, where + " rect");
  // A rect may touch the texture's edge but not cross it: on a texture 256 wide, x 192 with width
  // 64 ends at 256 and passes, while x 200 ends at 264 and throws.
  if (rect.width <= 0 || rect.height <= 0 || rect.x < 0 || rect.y < 0 || rect.xMax() > static_cast<float>(tex->width()) ||
      rect.yMax() > static_cast<float>(tex->height()))
    throw AssetError(where + ": the rect lies outside its texture");
  Vector2 pivot{0.5f, 0.5f};
  if (auto p = j.find("pivot"); p != j.end()) pivot = Value<Vector2>(*p, where + " pivot");
  float ppu = 100.0f;
  if (auto p = j.find("pixelsPerUnit"); p != j.end()) ppu = Value<float>(*p, where + " pixelsPerUnit");
  // Written as a negated comparison so that NaN is refused along with zero and negative values.
  if (!(ppu > 0)) throw AssetError(where + ": pixelsPerUnit must be above 0");
  auto s = std::make_unique<Sprite>(name, tex, rect, pivot, ppu);
  if (auto b = j.find("border"); b != j.end()) s->set_border(Value<Vector4>(*b, where + " border"));
  return s;
}
}  // namespace

// Defined here because the cast needs the full GameObject type, which the header only declares.
Object* DecodedAsset::get() const { return tree ? static_cast<Object*>(tree) : object.get(); }

// Only the last extension goes, so "a.b.txt" gives "a.b". A name whose only dot comes first, such
// as ".config", is kept whole rather than becoming empty.
std::string AssetStem(std::string_view name) {
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::string(name);
  return std::string(name.substr(0, dot));
}

DecodedAsset DecodeAsset(AssetKind kind, std::span<const uint8_t> bytes, const std::string& name, AssetResolver* resolver) {
  DecodedAsset out;
  switch (kind) {
    case AssetKind::Prefab: {
      json j = ParseJson(bytes, name);
      TreePlacement where;
      where.scene = ObjectTree::TemplateScene();
      out.tree = ObjectTree::Build(j, where, resolver);
      // The asset's name is only a fallback, used when the saved tree has no "name" key at its
      // root.
      if (!j.contains("name")) out.tree->set_name(name);
      break;
    }
    case AssetKind::Scene:
      throw AssetError("'" + name + "' is a scene; scenes load through scene loads");
    case AssetKind::TextAsset:
      // The bytes are copied because the span does not own them and the asset may outlive the
      // caller's buffer.
      out.object = std::make_unique<TextAsset>(name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
      break;
    case AssetKind::Texture2D: {
      // Starts out empty; the image is decoded into it by LoadImage, and on failure the unique_ptr
      // frees it as the error is thrown.
      auto tex = std::make_unique<Texture2D>(0, 0);
      tex->set_name(name);
      if (!tex->LoadImage(bytes)) throw AssetError("'" + name + "' is no PNG or JPEG image we can read (" + tex->lastError() + ")");
      out.object = std::move(tex);
      break;
    }
    case AssetKind::Sprite:
      out.object = DecodeSprite(bytes, name, resolver);
      break;
    case AssetKind::Material:
      out.object = DecodeMaterial(bytes, name, resolver);
      break;
    case AssetKind::Clip:
      out.object = AnimationClip::Decode(bytes, name);
      break;
    case AssetKind::StateMachine:
      out.object = AnimatorController::Decode(bytes, name);
      break;
    case AssetKind::Mesh:
      out.object = Mesh::Decode(bytes, name);
      break;
    case AssetKind::AssetBundleManifest:
      // Parse throws std::runtime_error without knowing the asset's name, so the failure is
      // rethrown as the AssetError that callers expect, with the name added.
      try {
        out.object = std::make_unique<AssetBundleManifest>(
            name, AssetBundleManifest::Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
      } catch (const std::exception& e) {
        throw AssetError("'" + name + "': " + e.what());
      }
      break;
  }
  return out;
}

}  // namespace engine
