// Reading fields of an upstream JSON reply without trusting its shape: every accessor checks
// the type and answers "absent" for anything else, so a wrong shape can never throw or yield
// a wrong value.
#ifndef TNV_SERVER_GATEWAY_JSON_FIELDS_H_
#define TNV_SERVER_GATEWAY_JSON_FIELDS_H_

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace gateway {

using Json = nlohmann::json;

// Parses text; false for anything that is not one whole JSON value.
bool ParseJson(const std::string& text, Json* value);

// The member key of an object, or null when value is not an object or has no such member.
const Json* Member(const Json& value, const char* key);

// A finite number: a JSON number, or with text_ok also a string that holds exactly one
// decimal number ("148.85001", by textform::ParseDecimal), as some services write their numbers.
std::optional<double> NumberOf(const Json* value, bool text_ok);
std::optional<double> NumberField(const Json& object, const char* key, bool text_ok);

// A whole number within the range of int64_t.
std::optional<int64_t> IntegerField(const Json& object, const char* key, bool text_ok);

// A string member; empty when absent or not a string.
std::string TextField(const Json& object, const char* key);

}  // namespace gateway

#endif  // TNV_SERVER_GATEWAY_JSON_FIELDS_H_
