// tnv page URL --find N:TEXT [--then N:TEXT]: a value from a web page (function 1020).
// tnv fetch URL FILE: saves a URL to a file (function -10).
#include <cstdio>

#include "tnv/cli_args.h"
#include "tnv/commands.h"
#include "tnv/library.h"

namespace tnvcli {

namespace {

constexpr char kPageUsage[] = "tnv page URL --find N:TEXT [--then N:TEXT]";
constexpr char kPageHelp[] =
    "Finds the N-th occurrence of TEXT in the page (N from 1 to 9), then, with --then, the\n"
    "N-th occurrence of the second text after it, and prints the text that follows, up to the\n"
    "next tag. Prints N/A or n/a (exit status 1) when the text is not found.\n";
constexpr char kFetchUsage[] = "tnv fetch URL FILE";
constexpr char kFetchHelp[] = "Saves the body of URL (at most 149999 bytes) to FILE.\n";

constexpr size_t kMaxUrlLength = 254;  // a longer URL leaves no room for the file name

// "N:TEXT" as the count character and the text.
bool SearchText(const std::string& option, std::string* out) {
  size_t colon = option.find(':');
  long count = 0;
  if (colon == std::string::npos || !ParseInt(option.substr(0, colon), 1, 9, &count)) return false;
  std::string text = option.substr(colon + 1);
  if (text.find('\0') != std::string::npos) return false;
  *out = std::string(1, static_cast<char>('0' + count)) + text;
  return true;
}

}  // namespace

int RunPage(const Words& words) {
  CliArgs args;
  std::string error;
  if (!args.Parse(words, {"find", "then"}, {}, &error)) return UsageError("page", error, kPageUsage);
  if (args.Has("help")) {
    printf("usage: %s\n\n%s", kPageUsage, kPageHelp);
    return kExitOk;
  }
  if (args.positional().size() != 1 || args.positional()[0].empty()) {
    return UsageError("page", "expected one URL", kPageUsage);
  }
  if (!args.Has("find")) return UsageError("page", "--find N:TEXT is required", kPageUsage);
  std::string first, second;
  if (!SearchText(args.Get("find"), &first) || (args.Has("then") && !SearchText(args.Get("then"), &second))) {
    return UsageError("page", "a search is N:TEXT with N from 1 to 9", kPageUsage);
  }
  std::string buffer = first + std::string(1, '\0') + second + std::string(1, '\0');
  if (buffer.size() > kBufferSize) {
    return UsageError("page", "the search texts together exceed the 252-byte buffer", kPageUsage);
  }
  CallResult r = Call(1020, args.positional()[0], buffer);
  if (r.text == "n/a" && LastMessage() == kUnreachable) {
    fprintf(stderr, "tnv page: %s\n", kUnreachable);
    return kExitUnreachable;
  }
  printf("%s\n", r.text.c_str());
  return r.text == "N/A" || r.text == "n/a" ? kExitFailure : kExitOk;
}

int RunFetch(const Words& words) {
  CliArgs args;
  std::string error;
  if (!args.Parse(words, {}, {}, &error)) return UsageError("fetch", error, kFetchUsage);
  if (args.Has("help")) {
    printf("usage: %s\n\n%s", kFetchUsage, kFetchHelp);
    return kExitOk;
  }
  const Words& p = args.positional();
  if (p.size() != 2 || p[0].empty() || p[1].empty()) return UsageError("fetch", "expected URL FILE", kFetchUsage);
  if (p[0].size() > kMaxUrlLength) return UsageError("fetch", "the URL is longer than 254 characters", kFetchUsage);
  CallResult r = Call(-10, p[0] + std::string(1, '\0') + p[1]);
  if (r.text != "1" && LastMessage() == kUnreachable) {
    fprintf(stderr, "tnv fetch: %s\n", kUnreachable);
    return kExitUnreachable;
  }
  if (r.text != "1") {
    fprintf(stderr, "tnv fetch: nothing fetched from %s\n", p[0].c_str());
    return kExitFailure;
  }
  return kExitOk;
}

}  // namespace tnvcli
