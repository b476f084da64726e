#pragma once
// A UI slider: a value kept between a minimum and a maximum (0 and 1 unless set).
#include "engine/core/Behaviour.h"

namespace engine {

class Slider : public Behaviour {
 public:

  float minValue() const { return minValue_; }
  void set_minValue(float v);
  float maxValue() const { return maxValue_; }
  void set_maxValue(float v);
  float value() const { return value_; }
  // Clamped into [minValue, maxValue], rounded when wholeNumbers is set.
  void set_value(float v);
  bool wholeNumbers() const { return wholeNumbers_; }
  void set_wholeNumbers(bool w);
  // The value as a fraction of the range.
  float normalizedValue() const;
  void set_normalizedValue(float f);

 private:
  float minValue_ = 0;
  float maxValue_ = 1;
  float value_ = 0;
  bool wholeNumbers_ = false;
};

}  // namespace engine
