#include "web/page_value.h"

namespace tnv {

const char* PageValue(CContext&, const char*, const char*, char*) { return ""; }

const char* UrlToFile(CContext&, const char*, const char*, char*) { return ""; }

}  // namespace tnv
