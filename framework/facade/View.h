#pragma once
// A component that hears facade messages; OnMessage does nothing unless overridden.
#include "framework/facade/Base.h"
#include "framework/facade/IView.h"

class View : public Base, public IView {
 public:
  void OnMessage(IMessage& message) override;
};
