#include "server/gateway/json_fields.h"

#include <cmath>
#include <cstdlib>

#include "server/text/decimal.h"

namespace gateway {

bool ParseJson(const std::string& text, Json* value) {
  *value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  return !value->is_discarded();
}

const Json* Member(const Json& value, const char* key) {
  if (!value.is_object()) return nullptr;
  auto it = value.find(key);
  return it == value.end() ? nullptr : &*it;
}

std::optional<double> NumberOf(const Json* value, bool text_ok) {
  if (value == nullptr) return std::nullopt;
  if (value->is_number()) {
    double d = value->get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
  }
  if (text_ok && value->is_string()) {
    return textform::ParseDecimal(value->get_ref<const std::string&>(), true);
  }
  return std::nullopt;
}

std::optional<double> NumberField(const Json& object, const char* key, bool text_ok) {
  return NumberOf(Member(object, key), text_ok);
}

std::optional<int64_t> IntegerField(const Json& object, const char* key, bool text_ok) {
  const Json* v = Member(object, key);
  if (v == nullptr) return std::nullopt;
  if (v->is_number_integer()) {
    if (v->is_number_unsigned() && v->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) {
      return std::nullopt;
    }
    return v->get<int64_t>();
  }
  std::optional<double> d = NumberOf(v, text_ok);
  if (!d || *d != std::floor(*d) || std::fabs(*d) > 9e15) return std::nullopt;
  return static_cast<int64_t>(*d);
}

std::string TextField(const Json& object, const char* key) {
  const Json* v = Member(object, key);
  return v != nullptr && v->is_string() ? v->get<std::string>() : std::string();
}

}  // namespace gateway
