#include "wire/quote_record.h"

#include "wire/function_fields.h"

namespace tnv {

bool FieldForFunction(int32_t number, FieldRef* field) {
  if (number < kFirstFieldFunction || number > kLastFieldFunction) return false;
  *field = kFunctionFields[number - kFirstFieldFunction].field;
  return true;
}

}  // namespace tnv
