#include "server/gateway/calendar.h"

#include <cstdio>

namespace gateway {

namespace {

// Days since 1970-01-01 of a civil date (Howard Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t* y, int64_t* m, int64_t* d) {
  z += 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = yoe + era * 400 + (*m <= 2);
}

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

}  // namespace

int32_t DateOfUnix(int64_t seconds) {
  int64_t y, m, d;
  CivilFromDays(FloorDiv(seconds, 86400), &y, &m, &d);
  return static_cast<int32_t>(y * 10000 + m * 100 + d);
}

int64_t UnixOfDate(int32_t date) {
  return DaysFromCivil(date / 10000, date / 100 % 100, date % 100) * 86400;
}

int32_t ParseIsoDate(const std::string& text) {
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return 0;
  int value = 0;
  for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (text[i] < '0' || text[i] > '9') return 0;
    value = value * 10 + (text[i] - '0');
  }
  int month = value / 100 % 100, day = value % 100;
  if (month < 1 || month > 12 || day < 1 || day > 31) return 0;
  return value;
}

std::string IsoTime(int64_t unix_seconds) {
  int32_t date = DateOfUnix(unix_seconds);
  int64_t in_day = unix_seconds - FloorDiv(unix_seconds, 86400) * 86400;
  char text[32];
  snprintf(text, sizeof(text), "%sT%02d:%02d:%02dZ", IsoDate(date).c_str(),
           static_cast<int>(in_day / 3600), static_cast<int>(in_day / 60 % 60),
           static_cast<int>(in_day % 60));
  return text;
}

}  // namespace gateway
