#pragma once
// Anything that hears facade messages. A view leaves the controller when it is destroyed, so a
// message never reaches a freed view, nor a new view that happens to reuse its address.
class IMessage;

class IView {
 public:
  IView() = default;
  IView(const IView&) = delete;
  IView& operator=(const IView&) = delete;
  virtual ~IView();

  virtual void OnMessage(IMessage& message) = 0;
};
