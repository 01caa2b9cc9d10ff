// Values taken from web pages (function 1020) and URLs saved to files (function -10).
#ifndef TNV_WEB_PAGE_VALUE_H_
#define TNV_WEB_PAGE_VALUE_H_

namespace tnv {

class CContext;

// spec is the caller's 252-byte buffer holding the search specification on entry; scratch is
// the per-call work buffer. The result is a constant text or a text inside scratch.
const char* PageValue(CContext& context, const char* url, const char* spec, char* scratch);
// file_name is null when the argument held no file name.
const char* UrlToFile(CContext& context, const char* url, const char* file_name, char* scratch);

}  // namespace tnv

#endif  // TNV_WEB_PAGE_VALUE_H_
