#pragma once
// A component that hears facade messages; OnMessage does nothing unless overridden.
#include "framework/core/Base.h"
#include "framework/core/IView.h"

class View : public Base, public IView {
 public:
  const char* TypeName() const override { return "View"; }
  void OnMessage(IMessage& message) override;
};
