/*
 * Lists the saved fields of one curve run and hands out a single shared table of them, built on
 * the first call; the curve follower registers its own active-run fields from the same table.
 */
#include "framework/cutscene/CurveConfig.h"

#include <tuple>

#include "engine/core/SavedRecords.h"
#include "framework/cutscene/Curve.h"

namespace {
constexpr auto kFields = std::make_tuple(
    engine::Field("curve", &CurveConfig::curve), engine::Field("lookAtTarget", &CurveConfig::lookAtTarget),
    engine::Field("time", &CurveConfig::time), engine::Field("autoLookDirection", &CurveConfig::autoLookDirection),
    engine::Field("animCurve", &CurveConfig::animCurve), engine::Field("softFocus", &CurveConfig::softFocus),
    engine::Field("targetFocusStrength", &CurveConfig::targetFocusStrength));
}  // namespace

const engine::RecordFields<CurveConfig>& CurveConfig::SavedRecord() {
  static const auto fields = engine::RecordFieldsOf<CurveConfig>(kFields);
  return fields;
}
