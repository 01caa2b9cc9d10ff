// Placeholder until the temporary cache files land.
#include "api/context.h"

namespace tnv {

const char* CContext::TempCacheName(char, const char*) { return temp_name_; }

void CContext::CleanTempCache(char) {}

}  // namespace tnv
