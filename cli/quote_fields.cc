#include "cli/quote_fields.h"

#include <strings.h>

#include "wire/function_fields.h"

namespace tnvcli {

const std::vector<QuoteField>& AllQuoteFields() {
  static const std::vector<QuoteField> kFields = [] {
    std::vector<QuoteField> fields;
    for (const tnv::FunctionField& f : tnv::kFunctionFields) fields.push_back({f.name, f.number});
    return fields;
  }();
  return kFields;
}

bool ParseFieldList(const std::string& list, std::vector<QuoteField>* fields, std::string* error) {
  fields->clear();
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    std::string name = list.substr(start, end - start);
    start = end + 1;
    if (name.empty()) continue;
    if (strcasecmp(name.c_str(), "all") == 0) {
      fields->insert(fields->end(), AllQuoteFields().begin(), AllQuoteFields().end());
      continue;
    }
    bool is_number = name.find_first_not_of("0123456789") == std::string::npos;
    long number = is_number && name.size() <= 2 ? std::stol(name) : 0;
    bool found = false;
    for (const QuoteField& f : AllQuoteFields()) {
      if (is_number ? f.number == number : strcasecmp(f.name, name.c_str()) == 0) {
        fields->push_back(f);
        found = true;
      }
    }
    if (!found) {
      *error = "unknown field \"" + name + "\" (a name such as LastPrice, or a number 2 to 42)";
      return false;
    }
  }
  if (fields->empty()) {
    *error = "no field named";
    return false;
  }
  return true;
}

}  // namespace tnvcli
