#include "server/data/csv_reader.h"

namespace serve {

bool SplitCsvLine(const std::string& line, std::vector<std::string>* fields, std::string* error) {
  fields->clear();
  std::string field;
  bool quoted = false;       // the current field began with a quote
  bool inside = false;       // between its opening and closing quote
  bool closed = false;       // its closing quote has been seen
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (inside) {
      if (c == '"') {
        if (i + 1 < line.size() && line[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          inside = false;
          closed = true;
        }
      } else {
        field += c;
      }
      continue;
    }
    if (c == ',') {
      fields->push_back(field);
      field.clear();
      quoted = closed = false;
      continue;
    }
    if (c == '"') {
      if (!field.empty() || quoted) {
        *error = "a quote inside an unquoted field (column " + std::to_string(fields->size() + 1) + ")";
        return false;
      }
      quoted = inside = true;
      continue;
    }
    if (closed) {
      *error = "text after a closing quote (column " + std::to_string(fields->size() + 1) + ")";
      return false;
    }
    field += c;
  }
  if (inside) {
    *error = "a quote that is never closed (column " + std::to_string(fields->size() + 1) + ")";
    return false;
  }
  fields->push_back(field);
  return true;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    size_t stop = end;
    if (stop > start && text[stop - 1] == '\r') --stop;
    lines.push_back(text.substr(start, stop - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace serve
