#pragma once
// Connection event ids, delivered to the scripts in place of a message id.
#include <cstdint>

struct Protocal {
  static constexpr int32_t Connect = 101;     // the connection is established
  static constexpr int32_t Exception = 102;   // the connection failed or broke with an error
  static constexpr int32_t Disconnect = 103;  // the server closed the connection
};
