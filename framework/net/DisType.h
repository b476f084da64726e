/*
 * Names the two ways a connection ends and turns them into text, with "Disconnect" for anything
 * but Exception.
 */
#pragma once
// Why a connection ended.
#include <cstdint>

enum class DisType : int32_t {
  Exception = 0,
  Disconnect = 1,
};

constexpr const char* DisTypeName(DisType kind) {
  return kind == DisType::Exception ? "Exception" : "Disconnect";
}
