/*
 * Lets the facade and its callers bind and send without knowing the class that holds the bindings.
 * Commands are handed over as a name with a factory, views as plain pointers to objects that live
 * elsewhere.
 */
#pragma once
// Binds message names to command classes and to views, and delivers messages.
#include <string>
#include <vector>

#include "framework/facade/ICommand.h"

class IMessage;
class IView;

class IController {
 public:
  virtual ~IController() = default;

  virtual void RegisterCommand(const std::string& messageName, CommandType commandType) = 0;
  virtual void RegisterViewCommand(IView* view, const std::vector<std::string>& commandNames) = 0;
  virtual void ExecuteCommand(IMessage& message) = 0;
  virtual void RemoveCommand(const std::string& messageName) = 0;
  virtual void RemoveViewCommand(IView* view, const std::vector<std::string>& commandNames) = 0;
  virtual bool HasCommand(const std::string& messageName) = 0;
};
