// The types of the values in the library's settings key, numbered as the registry numbers them:
// the settings store keeps them so on every platform.
#ifndef TNV_WIRE_VALUE_TYPE_H_
#define TNV_WIRE_VALUE_TYPE_H_

#include <cstdint>

namespace tnv {

enum ValueType : uint32_t { kValueString = 1, kValueBinary = 3 };

}  // namespace tnv

#endif  // TNV_WIRE_VALUE_TYPE_H_
