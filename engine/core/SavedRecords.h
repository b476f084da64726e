#pragma once
// Saved forms beyond engine/core/SavedFields.h, for the .cpp files that save them (include this
// one instead): keyframed curves as an array of keys [time, value, inTangent, outTangent] (an
// infinite tangent, a step, as "inf" or "-inf"), and records (engine/core/RecordField.h) as objects
// of their saved fields by name. A record read from saved data starts from its defaults; a
// field it does not list is refused. std::shared_ptr<Record> saves as the record itself (lists
// of records shared with scripts, which a later load replaces instead of rewriting).
#include <algorithm>
#include <cmath>
#include <concepts>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/animation/AnimationCurve.h"
#include "engine/core/RecordField.h"
#include "engine/core/SavedFields.h"

namespace engine {

namespace saved {

template <class T>
concept Record = requires { { T::SavedRecord() } -> std::same_as<const RecordFields<T>&>; };

// A tangent: a number, or "inf" / "-inf" for a step.
inline float Tangent(const json& j) {
  if (j.is_string()) {
    if (j == "inf") return std::numeric_limits<float>::infinity();
    if (j == "-inf") return -std::numeric_limits<float>::infinity();
  }
  if (!j.is_number()) Mismatch("a tangent (a number, \"inf\" or \"-inf\")", j);
  return j.get<float>();
}
inline json TangentJson(float t) {
  if (std::isinf(t)) return t > 0 ? json("inf") : json("-inf");
  return t;
}

template <>
struct Codec<AnimationCurve> {
  static constexpr FieldKind kind = FieldKind::Curve;
  static void Write(const AnimationCurve& c, json& j, ReferenceWriter&) {
    j = json::array();
    for (const Keyframe& k : c.keys())
      j.push_back(json::array({k.time, k.value, TangentJson(k.inTangent), TangentJson(k.outTangent)}));
  }
  static AnimationCurve Read(const json& j, ReferenceReader&) { return ReadCurve(j); }
  // Also for curves outside saved fields (clips).
  static AnimationCurve ReadCurve(const json& j) {
    if (!j.is_array()) Mismatch("an array of keys [time, value, inTangent, outTangent]", j);
    std::vector<Keyframe> keys;
    for (const json& k : j) {
      if (!k.is_array() || k.size() < 2 || k.size() > 4) Mismatch("a key [time, value, inTangent, outTangent]", k);
      Keyframe f;
      f.time = Number(k[0], "a key time");
      f.value = Number(k[1], "a key value");
      if (!std::isfinite(f.time) || !std::isfinite(f.value)) Mismatch("a finite key", k);
      if (k.size() > 2) f.inTangent = Tangent(k[2]);
      if (k.size() > 3) f.outTangent = Tangent(k[3]);
      keys.push_back(f);
    }
    return AnimationCurve(std::move(keys));
  }
};

template <Record R>
struct Codec<R> {
  static constexpr FieldKind kind = FieldKind::Record;
  static void Write(const R& r, json& j, ReferenceWriter& w) {
    j = json::object();
    for (const RecordField<R>& f : R::SavedRecord()) f.get(r, j[f.name], w);
  }
  static R Read(const json& j, ReferenceReader& rd) {
    if (!j.is_object()) Mismatch("an object", j);
    R r{};
    const RecordFields<R>& fields = R::SavedRecord();
    for (auto it = j.begin(); it != j.end(); ++it) {
      auto f = std::find_if(fields.begin(), fields.end(), [&](const RecordField<R>& x) { return x.name == it.key(); });
      if (f == fields.end()) throw std::runtime_error("unknown field '" + it.key() + "'");
      try {
        f->set(r, it.value(), rd);
      } catch (const std::exception& e) {
        throw std::runtime_error("field '" + it.key() + "': " + e.what());
      }
    }
    return r;
  }
};

template <Record R>
struct Codec<std::shared_ptr<R>> {
  static constexpr FieldKind kind = FieldKind::Record;
  static void Write(const std::shared_ptr<R>& r, json& j, ReferenceWriter& w) {
    if (r)
      Codec<R>::Write(*r, j, w);
    else
      j = nullptr;
  }
  static std::shared_ptr<R> Read(const json& j, ReferenceReader& rd) { return std::make_shared<R>(Codec<R>::Read(j, rd)); }
};

}  // namespace saved

// A saved field of a record that is one of its data members.
template <class R, class V>
RecordField<R> RecordMember(std::string name, V R::*member) {
  using Codec = saved::Codec<V>;
  RecordField<R> f;
  f.name = std::move(name);
  f.kind = Codec::kind;
  f.get = [member](const R& r, nlohmann::json& out, ReferenceWriter& w) { Codec::Write(r.*member, out, w); };
  f.set = [member](R& r, const nlohmann::json& in, ReferenceReader& rd) { r.*member = Codec::Read(in, rd); };
  return f;
}

// A record's saved fields from its field declarations (engine::Field of data members), in
// order; the same declarations can bind the fields for scripts.
template <class R, class... D>
RecordFields<R> RecordFieldsOf(const std::tuple<D...>& decls) {
  RecordFields<R> out;
  std::apply(
      [&](const auto&... d) {
        (
            [&] {
              static_assert(std::is_member_object_pointer_v<decltype(d.get)>, "a record field is a data member");
              out.push_back(RecordMember<R>(d.name, d.get));
            }(),
            ...);
      },
      decls);
  return out;
}

// The saved fields of a component class C that derives from the record R, as R lists them.
template <class C, class R>
std::vector<FieldInfo> FieldsOfRecord(const RecordFields<R>& record) {
  static_assert(std::is_base_of_v<R, C> && std::is_base_of_v<Component, C>);
  std::vector<FieldInfo> out;
  for (const RecordField<R>& rf : record) {
    FieldInfo f;
    f.name = rf.name;
    f.kind = rf.kind;
    f.get = [get = rf.get](const Component& c, nlohmann::json& j, ReferenceWriter& w) {
      get(static_cast<const R&>(static_cast<const C&>(c)), j, w);
    };
    f.set = [set = rf.set](Component& c, const nlohmann::json& j, ReferenceReader& r) {
      set(static_cast<R&>(static_cast<C&>(c)), j, r);
    };
    out.push_back(std::move(f));
  }
  return out;
}

}  // namespace engine
