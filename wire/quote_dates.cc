#include "wire/quote_dates.h"

#include <cstdio>

namespace tnv {

namespace {

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

std::string UsDate(int32_t date) {
  return std::to_string(date / 100 % 100) + "/" + std::to_string(date % 100) + "/" +
         std::to_string(date / 10000);
}

std::string TradeTime(int32_t minutes) {
  int hour = minutes / 60 % 24;
  char text[16];
  snprintf(text, sizeof(text), "%d:%02d%s", hour % 12 == 0 ? 12 : hour % 12, minutes % 60,
           hour < 12 ? "am" : "pm");
  return text;
}

std::string ShortDate(int32_t date) {
  return std::string(kMonths[(date / 100 % 100 + 11) % 12]) + " " + std::to_string(date % 100);
}

std::string IsoDate(int32_t date) {
  char text[16];
  snprintf(text, sizeof(text), "%04d-%02d-%02d", date / 10000 % 10000, date / 100 % 100,
           date % 100);
  return text;
}

}  // namespace tnv
