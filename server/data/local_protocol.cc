/*
 * Builds the local protocol's replies: the version answer, and one CSV line per security with the
 * columns a to s. Columns that the quote service also answers go through TagValue via kShared,
 * using the security's own symbol. They therefore share that service's text, quoting and width
 * limits. The other columns are computed here from the live quote.
 */
#include "server/data/local_protocol.h"

#include "server/data/quote_reply.h"

namespace serve {

namespace {

// The local columns that carry the same values as quote-service tags.
struct Column {
  char local;
  const char* tag;
};
// Columns h, j, k, n, o and p have no entry; the switch in LocalQuoteLine fills them.
constexpr Column kShared[] = {{'a', "s"},  {'b', "d1"}, {'c', "t1"}, {'d', "l1"}, {'e', "b"},
                              {'f', "a0"}, {'g', "c1"}, {'i', "v"},  {'l', "b6"}, {'m', "a5"},
                              {'q', "o0"}, {'r', "j0"}, {'s', "k"}};

}  // namespace

std::string LocalVersionReply() { return std::string("OK\r\n") + kLocalVersion; }

std::string LocalQuoteLine(const Security& s) {
  const LiveQuote& q = s.live;
  std::string line;
  // Nineteen columns, a to s, each preceded by a comma except the first.
  for (char column = 'a'; column <= 's'; ++column) {
    if (column > 'a') line += ',';
    bool quoted = false;
    std::string value;
    switch (column) {
      case 'h':
        // The tick is set against the previous close: a last of 10.50 over a previous close of
        // 10.00 gives "U".
        value = q.last > q.prev_close ? "U" : q.last < q.prev_close ? "D" : "F";
        break;
      case 'j':
        value = Price(q.high);
        break;
      case 'k':
        value = Price(q.low);
        break;
      case 'n':
        // With a last of 11 and a previous close of 10, (11-10)/10*100 gives "+10.00%". A previous
        // close of 0 or less gives "N/A".
        value = q.prev_close > 0 ? Signed((q.last - q.prev_close) / q.prev_close * 100.0) + "%" : "N/A";
        break;
      case 'o':
        value = Price(q.prev_close);
        break;
      case 'p':
        // High 12, low 9 and last 12 give 11.00.
        value = Price((q.high + q.low + q.last) / 3.0);
        break;
      default:
        for (const Column& c : kShared) {
          if (c.local == column) value = TagValue(&s, s.company.symbol, c.tag, &quoted);
        }
    }
    line += quoted ? "\"" + value + "\"" : value;
  }
  return line + "\r\n";
}

std::string LocalQuoteReply(const MarketData& data) {
  std::string reply = "OK\r\n";
  for (const Security& s : data.securities) reply += LocalQuoteLine(s);
  return reply;
}

}  // namespace serve
