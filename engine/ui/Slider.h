#pragma once
// A UI slider: a value kept between a minimum and a maximum (0 and 1 unless set); a change
// of the value raises onValueChanged.
#include <memory>

#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class Slider : public Selectable {
 public:
  using SliderEvent = UIEvent<float>;
  Slider();

  float minValue() const { return minValue_; }
  void set_minValue(float v);
  float maxValue() const { return maxValue_; }
  void set_maxValue(float v);
  float value() const { return value_; }
  // Clamped into [minValue, maxValue], rounded when wholeNumbers is set.
  void set_value(float v);
  void SetValueWithoutNotify(float v);
  const std::shared_ptr<SliderEvent>& onValueChanged() const { return onValueChanged_; }
  bool wholeNumbers() const { return wholeNumbers_; }
  void set_wholeNumbers(bool w);
  // The value as a fraction of the range.
  float normalizedValue() const;
  void set_normalizedValue(float f);

 private:
  void Set(float v, bool notify);

  std::shared_ptr<SliderEvent> onValueChanged_;
  float minValue_ = 0;
  float maxValue_ = 1;
  float value_ = 0;
  bool wholeNumbers_ = false;
};

}  // namespace engine
