#include "framework/cutscene/CurveConfig.h"

#include "engine/core/SavedRecords.h"
#include "framework/cutscene/Curve.h"

const engine::RecordFields<CurveConfig>& CurveConfig::SavedRecord() {
  static const engine::RecordFields<CurveConfig> fields{
      engine::Member("curve", &CurveConfig::curve),
      engine::Member("lookAtTarget", &CurveConfig::lookAtTarget),
      engine::Member("time", &CurveConfig::time),
      engine::Member("autoLookDirection", &CurveConfig::autoLookDirection),
      engine::Member("animCurve", &CurveConfig::animCurve),
      engine::Member("softFocus", &CurveConfig::softFocus),
      engine::Member("targetFocusStrength", &CurveConfig::targetFocusStrength)};
  return fields;
}
