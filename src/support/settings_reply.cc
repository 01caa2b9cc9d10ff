#include "support/settings_reply.h"

namespace tnv {

void LoadSettingsRecord(CContext&) {}

void ApplySettingsReply(CContext&, CSymbolTable&, CLocalFeed&) {}

}  // namespace tnv
