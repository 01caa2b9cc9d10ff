// The pieces of the HTTP fetch (CContext::FetchUrl) that are not members of the context.
#ifndef TNV_WEB_FETCH_H_
#define TNV_WEB_FETCH_H_

#include <cstdint>

namespace tnv {

class CContext;
class HttpRequest;

constexpr uint32_t kHeaderBufferSize = 1000;
constexpr uint32_t kConnectTimeoutMs = 15000;
constexpr uint32_t kStallLimitMs = 60000;
extern const char kServerUnreachable[];
extern const char kFetchUserAgent[];

// Reads the body of request into buffer, at most room bytes, and returns the number read. A
// read of 0 bytes ends it (the end of the body, or the room used up); so does a failed read,
// with the bytes received until then.
int32_t ReadAll(CContext& context, HttpRequest* request, char* buffer, uint32_t room);

// The number of bytes equal to ch in the NUL-terminated text.
int32_t CountChar(const char* text, char ch);

// A fetch whose transfer receives nothing for this long ends with what it has (kStallLimitMs
// unless a test lowers it).
void SetFetchStallLimit(uint32_t milliseconds);

}  // namespace tnv

#endif  // TNV_WEB_FETCH_H_
