#pragma once
// Marks a class as a manager.

class IManager {
 public:
  virtual ~IManager() = default;
};
