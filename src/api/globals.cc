#include "api/globals.h"

#include "platform/env.h"

namespace tnv {

Globals::Globals()
    : context(Env::Default()),
      table(Env::Default()),
      quote_feed(&context.settings, &context.fetcher, &table),
      local_feed(&context.fetcher, &table) {}

namespace {
// Constructed while the library is loaded, before the first call can arrive.
Globals g_globals;
}  // namespace

Globals& TheGlobals() { return g_globals; }

}  // namespace tnv
