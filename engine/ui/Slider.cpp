/*
 * Keeps a number within a range and raises an event when it changes. Every write, including a
 * change of range or rounding, ends in Set, so a new limit can move the value and notify
 * listeners.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/SavedFields.h"

namespace engine {

// The range before the value, so that a loaded value is clamped into the loaded range.
HOSTWERK_COMPONENT(Slider, Selectable, Field<Slider>("minValue", &Slider::minValue, &Slider::set_minValue),
                   Field<Slider>("maxValue", &Slider::maxValue, &Slider::set_maxValue),
                   Field<Slider>("wholeNumbers", &Slider::wholeNumbers, &Slider::set_wholeNumbers),
                   Field<Slider>("value", &Slider::value, &Slider::set_value));

Slider::Slider() : onValueChanged_(std::make_shared<SliderEvent>()) {}

void Slider::set_minValue(float v) {
  minValue_ = v;
  set_value(value_);
}

void Slider::set_maxValue(float v) {
  maxValue_ = v;
  set_value(value_);
}

void Slider::set_wholeNumbers(bool w) {
  wholeNumbers_ = w;
  set_value(value_);
}

void Slider::set_value(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

void Slider::Set(float v, bool notify) {
  // NaN passes through std::clamp and never equals the stored value, so it would be stored and
  // reported as a change.
  if (std::isnan(v)) return;
  // The ends may be given in reverse, while std::clamp needs them ordered.
  const float lo = std::min(minValue_, maxValue_), hi = std::max(minValue_, maxValue_);
  v = std::clamp(v, lo, hi);
  if (wholeNumbers_) v = std::round(v);
  if (v == value_) return;
  value_ = v;
  if (notify) onValueChanged_->Invoke(value_);
}

float Slider::normalizedValue() const {
  // An empty range would divide by zero.
  if (maxValue_ == minValue_) return 0;
  return (value_ - minValue_) / (maxValue_ - minValue_);
}

// Works for a reversed range too: from 10 to 0, a fraction of 0.25 gives 7.5.
void Slider::set_normalizedValue(float f) { set_value(minValue_ + (maxValue_ - minValue_) * std::clamp(f, 0.0f, 1.0f)); }

}  // namespace engine
