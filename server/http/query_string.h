// The query part of a request target, split into name=value pairs as the client sent them.
#ifndef TNV_SERVER_HTTP_QUERY_STRING_H_
#define TNV_SERVER_HTTP_QUERY_STRING_H_

#include <string>
#include <utility>
#include <vector>

namespace serve {

class QueryString {
 public:
  // Splits raw (the text after "?") at "&"; each part at its first "="; %XX escapes are
  // decoded and "+" is kept as it is (it separates symbols). False, with a reason, for a
  // broken %XX escape, a control character or a name given twice.
  bool Parse(const std::string& raw, std::string* error);

  // The value of name, or null when it is absent.
  const std::string* Find(const std::string& name) const;
  // The value of name; false with "missing NAME=" in error when absent or empty.
  bool Require(const std::string& name, std::string* value, std::string* error) const;

  const std::vector<std::pair<std::string, std::string>>& pairs() const { return pairs_; }

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
};

// The text after the first "?" of a request target, or "" when there is none.
std::string QueryOf(const std::string& target);

}  // namespace serve

#endif  // TNV_SERVER_HTTP_QUERY_STRING_H_
