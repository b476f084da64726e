#pragma once
// The saved fields of a record: a plain struct saved inside a component's saved fields (an
// element of a list, a member), with references inside it. A record lists its fields once, in
// its own .cpp, with engine::Member (engine/core/SavedRecords.h):
//
//   const engine::RecordFields<CurveConfig>& CurveConfig::SavedRecord() {
//     static const engine::RecordFields<CurveConfig> f{engine::Member("time", &CurveConfig::time), ...};
//     return f;
//   }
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
