// Values taken from web pages (function 1020).
#ifndef TNV_WEB_PAGE_VALUE_H_
#define TNV_WEB_PAGE_VALUE_H_

namespace tnv {

class CFetcher;
class CTempCache;
class Env;

// spec is the caller's 252-byte buffer holding the search specification on entry; scratch is
// the per-call work buffer. The result is a constant text or a text inside scratch. Pages are
// kept in kind r cache files, read and written through env.
const char* PageValue(Env* env, CFetcher& fetcher, CTempCache& temp_cache, const char* url,
                      const char* spec, char* scratch);

}  // namespace tnv

#endif  // TNV_WEB_PAGE_VALUE_H_
