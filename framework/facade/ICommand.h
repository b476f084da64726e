#pragma once
// A command runs once per message it is bound to; a fresh instance is made for each message.
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "framework/config/ClassName.h"

class IMessage;

class ICommand {
 public:
  virtual ~ICommand() = default;
  virtual void Execute(IMessage& message) = 0;
};

// A command class as the controller binds it: its name and a factory of fresh instances.
struct CommandType {
  std::string name;
  std::function<std::unique_ptr<ICommand>()> create;

  template <class T>
  static CommandType Of() {
    static_assert(std::is_base_of_v<ICommand, T>, "a command class implements ICommand");
    static_assert(std::is_default_constructible_v<T>, "a command class needs a constructor without arguments");
    return {ClassName(typeid(T)), [] { return std::unique_ptr<ICommand>(std::make_unique<T>()); }};
  }
};
