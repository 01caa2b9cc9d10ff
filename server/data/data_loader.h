// Loads the data folder of tnv serve: DIR/quotes.csv (one row per company) and
// DIR/history/SYMBOL.csv (one row per trading day, oldest first) for every listed symbol.
#ifndef TNV_SERVER_DATA_DATA_LOADER_H_
#define TNV_SERVER_DATA_DATA_LOADER_H_

#include <string>

#include "server/data/market_data.h"

namespace serve {

// Loads DIR/quotes.csv and DIR/history/SYMBOL.csv for every symbol. False with "file:line:
// reason" (or "file: reason") in error when a file is missing or malformed.
bool LoadMarketData(const std::string& dir, MarketData* data, std::string* error);

}  // namespace serve

#endif  // TNV_SERVER_DATA_DATA_LOADER_H_
