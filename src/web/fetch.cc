// Placeholder until the HTTP fetch lands: nothing is ever fetched.
#include "api/context.h"

namespace tnv {

int32_t CContext::FetchUrl(const char*, char*, uint32_t) { return 0; }

}  // namespace tnv
