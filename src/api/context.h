// The shared context of the library: the settings record, and the parts that the rest of the
// library is handed one by one: the log (support/log.h), the settings store
// (support/settings_store.h), the HTTP fetch (web/fetch.h) and the temporary cache files
// (web/temp_cache.h).
#ifndef TNV_API_CONTEXT_H_
#define TNV_API_CONTEXT_H_

#include "support/log.h"
#include "wire/settings_record.h"
#include "support/settings_store.h"
#include "web/fetch.h"
#include "web/temp_cache.h"

namespace tnv {

class Env;

class CContext {
 public:
  explicit CContext(Env* env)
      : log(env), settings(env, &log), fetcher(env, &log), temp_cache(env), env_(env) {}
  CContext(const CContext&) = delete;
  CContext& operator=(const CContext&) = delete;

  Env* env() const { return env_; }

  unsigned char SettingsRecord[kSettingsRecordSize] = {};
  CLog log;
  CSettingsStore settings;
  CFetcher fetcher;  // holds LastMessage and HeaderBuffer
  CTempCache temp_cache;

 private:
  Env* const env_;
};

}  // namespace tnv

#endif  // TNV_API_CONTEXT_H_
