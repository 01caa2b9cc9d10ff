#include "cli/library_entry.h"

namespace tnvcli {

TnvMainFunction LibraryEntry(std::string*) { return &TNVMain; }

}  // namespace tnvcli
