#include "api/first_call_init.h"

#include "api/globals.h"

namespace tnv {

void FirstCallInit(Globals&) {}

}  // namespace tnv
