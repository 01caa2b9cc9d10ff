// The vendor web pages whose addresses the library stores as URLHELP, URLABOUT and URLTNVMGR:
// /beta/tnvmgr.aspx?cmd=content&id=Help, ...&id=About, and /beta/tnvmgr.aspx, the manager
// page, which lists the served quotes as an HTML table.
#ifndef TNV_SERVER_DATA_VENDOR_PAGES_H_
#define TNV_SERVER_DATA_VENDOR_PAGES_H_

#include <string>

#include "server/data/market_data.h"

namespace serve {

std::string HelpPage();
std::string AboutPage();
std::string ManagerPage(const MarketData& data);
std::string HtmlEscape(const std::string& text);

}  // namespace serve

#endif  // TNV_SERVER_DATA_VENDOR_PAGES_H_
