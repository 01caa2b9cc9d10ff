/*
 * Renders the server's HTML pages: two fixed pages of text and a manager table with one row per
 * security. Page wraps each body in a document whose title appears in both the head and an h1.
 * HtmlEscape is applied to the company texts of the table. The numbers come from Price, Signed,
 * UsDate and std::to_string and are inserted as they are.
 */
#include "server/data/vendor_pages.h"

#include "server/data/quote_reply.h"

namespace serve {

namespace {

// The title goes in unescaped, twice; the three callers here pass fixed titles.
std::string Page(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title +
         "</title></head>\n<body>\n<h1>" + title + "</h1>\n" + body + "</body></html>\n";
}

}  // namespace

// Four characters are replaced one by one; a single quote passes unchanged, so the result suits
// element text and double-quoted attributes.
std::string HtmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Fixed text with no data in it, so nothing needs escaping.
std::string HelpPage() {
  return Page("Tarnavo3 help",
              "<p>Declare <code>_TNVMain@12</code> of Tarnavo3.dll in your macro code and call it "
              "with a function number, an argument and a 252-byte text buffer.</p>\n"
              "<ul>\n<li>1: refresh the quotes of a symbol list (MSFT,IBM)</li>\n"
              "<li>2 to 42: one field of one symbol (2 last price, 3 change, 7 volume, 15 "
              "name)</li>\n<li>1020: a value from a web page</li>\n"
              "<li>1022: one cell of a historical-prices table</li>\n</ul>\n"
              "<p>The quotes of this server are synthetic sample data.</p>\n");
}

std::string AboutPage() {
  return Page("About Tarnavo3",
              "<p>Tarnavo3 3.0.0 (build 3001): stock quotes for spreadsheet macro code.</p>\n"
              "<p>Served by <code>tnv serve</code>, the companion quote server.</p>\n");
}

std::string ManagerPage(const MarketData& data) {
  std::string rows;
  for (const Security& s : data.securities) {
    const LiveQuote& q = s.live;
    rows += "<tr><td>" + HtmlEscape(s.company.symbol) + "</td><td>" + HtmlEscape(s.company.name) +
            "</td><td>" + Price(q.last) + "</td><td>" + Signed(q.last - q.prev_close) +
            "</td><td>" + std::to_string(q.volume) + "</td><td>" + UsDate(q.date) + "</td><td>" +
            HtmlEscape(s.company.exchange) + "</td></tr>\n";
  }
  return Page("Tarnavo3 quote manager",
              "<p>" + std::to_string(data.securities.size()) +
                  " symbols (synthetic sample data unless you serve your own).</p>\n"
                  "<table border=\"1\">\n<tr><th>Symbol</th><th>Name</th><th>Last</th>"
                  "<th>Change</th><th>Volume</th><th>Date</th><th>Exchange</th></tr>\n" +
                  rows + "</table>\n");
}

}  // namespace serve
