// A URL saved to a file (function -10).
#ifndef TNV_WEB_URL_TO_FILE_H_
#define TNV_WEB_URL_TO_FILE_H_

namespace tnv {

class CFetcher;
class Env;

// Fetches url into scratch (the per-call work buffer) and replaces file_name with the body when
// the fetch succeeded whole: "1", else "0" with the old file untouched. file_name is null or
// empty when the argument held no file name: the answer is then "0" and nothing is fetched or
// written.
const char* UrlToFile(Env* env, CFetcher& fetcher, const char* url, const char* file_name,
                      char* scratch);

}  // namespace tnv

#endif  // TNV_WEB_URL_TO_FILE_H_
