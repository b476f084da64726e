#pragma once
// The saved fields of a record: a plain struct saved inside a component's saved fields (an
// element of a list, a member), with references inside it. A record declares its fields once,
// in its own .cpp, as engine::Field declarations that serve its saved form (through
// engine/core/SavedRecords.h) and, for a record scripts see, its binding:
//
//   constexpr auto kFields = std::make_tuple(engine::Field("time", &CurveConfig::time), ...);
//   const engine::RecordFields<CurveConfig>& CurveConfig::SavedRecord() {
//     static const auto f = engine::RecordFieldsOf<CurveConfig>(kFields);
//     return f;
//   }
//   HOSTWERK_BIND(CutsceneEvent) { std::apply([&](auto... d) { (cls.field(d.name, d.get), ...); }, kFields); }
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/TypeRegistry.h"

namespace engine {

template <class R>
struct RecordField {
  std::string name;
  FieldKind kind = FieldKind::Json;
  std::function<void(const R&, nlohmann::json&, ReferenceWriter&)> get;
  std::function<void(R&, const nlohmann::json&, ReferenceReader&)> set;
};
template <class R>
using RecordFields = std::vector<RecordField<R>>;

}  // namespace engine
