#include "tnv/table_output.h"

#include <algorithm>
#include <cstdio>

namespace tnvcli {

namespace {

std::string CsvCell(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char esc[8];
      snprintf(esc, sizeof(esc), "\\u%04x", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Control characters (a CR the library kept at the end of a field) shown as blanks.
std::string Printable(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  return out;
}

}  // namespace

void PrintTable(const Row& header, const std::vector<Row>& rows, TableFormat format) {
  if (format == TableFormat::kCsv) {
    std::vector<Row> all = {header};
    all.insert(all.end(), rows.begin(), rows.end());
    for (const Row& row : all) {
      for (size_t i = 0; i < row.size(); ++i) printf("%s%s", i ? "," : "", CsvCell(row[i]).c_str());
      printf("\n");
    }
    return;
  }
  if (format == TableFormat::kJson) {
    printf("[");
    for (size_t r = 0; r < rows.size(); ++r) {
      printf("%s\n  {", r ? "," : "");
      for (size_t i = 0; i < header.size(); ++i) {
        printf("%s%s: %s", i ? ", " : "", JsonString(header[i]).c_str(), JsonString(rows[r][i]).c_str());
      }
      printf("}");
    }
    printf("\n]\n");
    return;
  }
  std::vector<size_t> widths(header.size());
  for (size_t i = 0; i < header.size(); ++i) widths[i] = header[i].size();
  for (const Row& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], Printable(row[i]).size());
  }
  auto print_row = [&](const Row& row) {
    for (size_t i = 0; i < row.size(); ++i) {
      std::string cell = Printable(row[i]);
      printf("%s%-*s", i ? "  " : "", i + 1 < row.size() ? static_cast<int>(widths[i]) : 0, cell.c_str());
    }
    printf("\n");
  };
  print_row(header);
  Row rule;
  for (size_t w : widths) rule.push_back(std::string(w, '-'));
  print_row(rule);
  for (const Row& row : rows) print_row(row);
}

}  // namespace tnvcli
