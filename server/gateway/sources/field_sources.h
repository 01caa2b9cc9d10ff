// Which service fills which field of the library, written once: docs/server.md shows this
// table (a test holds the two equal), and the read-back test proves the Yahoo column.
#ifndef TNV_SERVER_GATEWAY_SOURCES_FIELD_SOURCES_H_
#define TNV_SERVER_GATEWAY_SOURCES_FIELD_SOURCES_H_

#include <cstdint>
#include <string>

namespace gateway {

struct FieldSource {
  int32_t function;         // the library's function number (2 to 42) of the field
  const char* yahoo;        // the quote service, with the share's summary
  const char* yahoo_chart;  // the chart service, while no crumb can be had
  const char* twelvedata;
  const char* ecb;
  const char* finnhub;      // the quote, with the share's metrics and profile
};

extern const FieldSource kFieldSources[];
extern const size_t kFieldSourceCount;

// Whether a column text says the source fills the field ("—" says it does not).
bool Fills(const char* column);

// The table as docs/server.md shows it: one Markdown row per field, with the quote tags that
// fill it.
std::string FieldSourcesMarkdown();

}  // namespace gateway

#endif  // TNV_SERVER_GATEWAY_SOURCES_FIELD_SOURCES_H_
