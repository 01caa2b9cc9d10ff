#include "feeds/local_feed.h"

#include <cstdlib>

namespace tnv {

CLocalFeed::CLocalFeed(CContext* context, CSymbolTable* table)
    : Context(context), Table(table), ReplyBuffer(static_cast<char*>(malloc(kReplySize))) {}

CLocalFeed::~CLocalFeed() { free(ReplyBuffer); }

const char* CLocalFeed::LocalVersion() { return ""; }

bool CLocalFeed::RefreshLocal() { return false; }

void CLocalFeed::ParseLocalReply(const char*) {}

}  // namespace tnv
