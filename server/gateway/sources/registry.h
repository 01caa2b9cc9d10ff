// The clients of the public quote services, by name: what Gateway::Start makes its lanes of.
#ifndef TNV_SERVER_GATEWAY_SOURCES_REGISTRY_H_
#define TNV_SERVER_GATEWAY_SOURCES_REGISTRY_H_

#include <memory>
#include <string>

#include "server/gateway/source.h"

namespace gateway {

// A new client of the service of that name; null for a name no client serves.
std::unique_ptr<Source> MakeSource(const std::string& name);

}  // namespace gateway

#endif  // TNV_SERVER_GATEWAY_SOURCES_REGISTRY_H_
