#include "api/context.h"

namespace tnv {

CContext::CContext(Env* env) : env_(env) {}

}  // namespace tnv
