#pragma once

// The class an object really is. typeid of a dereferenced smart pointer
// reads to the compiler as an expression with side effects; through a
// reference it does not.

#include <typeinfo>

namespace zem::testing {

template <class T>
const std::type_info& DynamicType(const T& object) {
  return typeid(object);
}

}  // namespace zem::testing
