#include "api/globals.h"

#include "platform/env.h"

namespace tnv {

Globals::Globals() : Globals(Env::Default()) {}

Globals::Globals(Env* env)
    : context(env),
      table(env),
      quote_feed(&context.settings, &context.fetcher, &table),
      local_feed(&context.fetcher, &table) {}

namespace {
// Constructed while the library is loaded, before the first call can arrive.
Globals g_globals;
}  // namespace

Globals& TheGlobals() { return g_globals; }

}  // namespace tnv
