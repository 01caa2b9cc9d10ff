// The four global objects of the library, alive for as long as it is loaded: constructed in
// this order when it is loaded and destroyed in reverse order when it is unloaded.
#ifndef TNV_API_GLOBALS_H_
#define TNV_API_GLOBALS_H_

#include "api/context.h"
#include "feeds/local_feed.h"
#include "feeds/quote_feed.h"
#include "store/symbol_table.h"

namespace tnv {

class Env;

struct Globals {
  // On the machine's platform (Env::Default()), or on another one (a test's in-memory platform).
  Globals();
  explicit Globals(Env* env);

  // False when a block of the table or of a feed could not be allocated at load.
  bool ok() const { return table.ok() && quote_feed.ok() && local_feed.ok(); }

  CContext context;
  CSymbolTable table;
  CQuoteFeed quote_feed;
  CLocalFeed local_feed;
  // Set at load, so that every load of the library starts with the first-call initialisation;
  // cleared by the first call.
  bool first_call = true;
};

// The library's instance.
Globals& TheGlobals();

}  // namespace tnv

#endif  // TNV_API_GLOBALS_H_
