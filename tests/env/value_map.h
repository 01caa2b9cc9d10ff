// Settings values held in memory, as the registry holds them: names compare without regard to
// case, a string value is kept with its NUL, a binary value as it is.
#ifndef TNV_TESTS_ENV_VALUE_MAP_H_
#define TNV_TESTS_ENV_VALUE_MAP_H_

#include <cstdint>
#include <map>
#include <string>

#include "platform/env.h"

namespace tnv {

struct NoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

// name -> the stored bytes
using ValueMap = std::map<std::string, std::string, NoCaseLess>;

// Env::SetValue, QueryValue and ValueExists over a map.
void StoreValue(ValueMap& values, const char* name, ValueType type, const void* data,
                uint32_t size);
bool LoadValue(const ValueMap& values, const char* name, void* out, uint32_t* size);

}  // namespace tnv

#endif  // TNV_TESTS_ENV_VALUE_MAP_H_
