#include "web/historical_price.h"

namespace tnv {

const char* HistoricalPrice(CContext&, const char*, const char*, char*, char*) { return ""; }

}  // namespace tnv
