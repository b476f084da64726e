#pragma once
// Readable C++ class names for error messages.
#include <string>
#include <typeinfo>

std::string ClassName(const std::type_info& type);
