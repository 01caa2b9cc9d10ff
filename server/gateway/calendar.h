// Dates as YYYYMMDD numbers and their days in the proleptic Gregorian calendar, in UTC,
// without the C library's time zone state.
#ifndef TNV_SERVER_GATEWAY_CALENDAR_H_
#define TNV_SERVER_GATEWAY_CALENDAR_H_

#include <cstdint>
#include <string>

#include "wire/quote_dates.h"

namespace gateway {

using tnv::IsoDate;  // 20261211 to "2026-12-11"

// The last moment a service can mean by a quote's time, unix seconds (2200-01-01): anything
// later, a time in milliseconds say, is a wrong reply.
constexpr int64_t kLatestUnixTime = 7258118400;

// Whether seconds is a quote time a service can mean: after 1970, not after kLatestUnixTime.
inline bool PlausibleUnixTime(int64_t seconds) { return seconds > 0 && seconds <= kLatestUnixTime; }

// The date of a moment, unix seconds (already moved to the wanted clock).
int32_t DateOfUnix(int64_t seconds);

// Unix seconds of 00:00 UTC on date (YYYYMMDD).
int64_t UnixOfDate(int32_t date);

// "2026-12-11" to 20261211; 0 for anything else.
int32_t ParseIsoDate(const std::string& text);

// A moment as "2026-12-11T16:00:00Z".
std::string IsoTime(int64_t unix_seconds);

}  // namespace gateway

#endif  // TNV_SERVER_GATEWAY_CALENDAR_H_
