#include "cli/table_output.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace tnvcli {

namespace {

std::string CsvCell(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// Every byte as the Latin-1 character of its value, in UTF-8.
std::string Latin1ToUtf8(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string JsonTable(const Row& header, const std::vector<Row>& rows) {
  // Objects keep the columns in the table's order.
  nlohmann::ordered_json table = nlohmann::ordered_json::array();
  for (const Row& row : rows) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (size_t i = 0; i < header.size(); ++i) {
      object[Latin1ToUtf8(header[i])] = Latin1ToUtf8(row[i]);
    }
    table.push_back(std::move(object));
  }
  return table.dump(2) + "\n";
}

// Control characters (a CR the library kept at the end of a field) shown as blanks.
std::string Printable(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  return out;
}

std::string CsvTable(const Row& header, const std::vector<Row>& rows) {
  std::string out;
  auto add_row = [&out](const Row& row) {
    for (size_t i = 0; i < row.size(); ++i) out += (i ? "," : "") + CsvCell(row[i]);
    out += "\n";
  };
  add_row(header);
  for (const Row& row : rows) add_row(row);
  return out;
}

std::string AlignedTable(const Row& header, const std::vector<Row>& rows) {
  std::vector<size_t> widths(header.size());
  for (size_t i = 0; i < header.size(); ++i) widths[i] = header[i].size();
  for (const Row& row : rows) {
    for (size_t i = 0; i < row.size(); ++i)
      widths[i] = std::max(widths[i], Printable(row[i]).size());
  }
  std::string out;
  auto add_row = [&](const Row& row) {
    for (size_t i = 0; i < row.size(); ++i) {
      std::string cell = Printable(row[i]);
      if (i > 0) out += "  ";
      out += cell;
      if (i + 1 < row.size() && cell.size() < widths[i]) out.append(widths[i] - cell.size(), ' ');
    }
    out += "\n";
  };
  add_row(header);
  Row rule;
  for (size_t w : widths) rule.push_back(std::string(w, '-'));
  add_row(rule);
  for (const Row& row : rows) add_row(row);
  return out;
}

}  // namespace

std::string FormatTable(const Row& header, const std::vector<Row>& rows, TableFormat format) {
  switch (format) {
    case TableFormat::kCsv:
      return CsvTable(header, rows);
    case TableFormat::kJson:
      return JsonTable(header, rows);
    case TableFormat::kAligned:
      break;
  }
  return AlignedTable(header, rows);
}

void PrintTable(const Row& header, const std::vector<Row>& rows, TableFormat format) {
  fputs(FormatTable(header, rows, format).c_str(), stdout);
}

}  // namespace tnvcli
