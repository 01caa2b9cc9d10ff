// tnv page URL --find N:TEXT [--then N:TEXT]: a value from a web page (function 1020).
// tnv fetch URL FILE: saves a URL to a file (function -10).
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/library.h"

namespace tnvcli {

namespace {

constexpr char kPageFooter[] =
    "Finds the N-th occurrence of the --find text in the page (function 1020), then, with\n"
    "--then, the N-th occurrence of the second text after it, and prints the text that\n"
    "follows, up to the next tag. Prints N/A or n/a (exit status 1) when the text is not found.";

constexpr size_t kMaxUrlLength = 254;  // a longer URL leaves no room for the file name

// "N:TEXT" as the count character and the text.
bool SearchText(const std::string& option, std::string* out) {
  size_t colon = option.find(':');
  // The colon must be the second character and the count a single digit from 1 to 9. For example,
  // "2:Price" gives the text "2Price", with the digit kept as its character. A NUL inside the text
  // is refused because NULs separate the buffer's parts.
  if (colon != 1 || option[0] < '1' || option[0] > '9') return false;
  std::string text = option.substr(colon + 1);
  if (text.find('\0') != std::string::npos) return false;
  *out = option[0] + text;
  return true;
}

struct PageArgs {
  std::string url;
  std::string find;
  std::string then;
};

int RunPage(const PageArgs& args, bool with_find, bool with_then) {
  // CLI11 already requires URL, so this catches only a URL given as the empty text.
  if (args.url.empty()) throw UsageError("expected one URL");
  if (!with_find) throw UsageError("--find N:TEXT is required");
  std::string first, second;
  if (!SearchText(args.find, &first) || (with_then && !SearchText(args.then, &second))) {
    throw UsageError("a search is N:TEXT with N from 1 to 9");
  }
  // The buffer for function 1020 is the first search, a NUL, the second search (empty without
  // --then), and a NUL. For example, "2Price" and "1<td>" give 2Price\01<td>\0, 13 bytes.
  std::string buffer = first + std::string(1, '\0') + second + std::string(1, '\0');
  // kBufferSize bounds the whole buffer, including both NULs.
  if (buffer.size() > kBufferSize) {
    throw UsageError("the search texts together exceed the 252-byte buffer");
  }
  CallResult r = Call(1020, args.url, buffer);
  // Only the lowercase n/a together with the unreachable last message gives exit 3; N/A, or n/a
  // with another message, is printed and counts as not found, exit 1.
  if (r.text == "n/a" && LastMessage() == kUnreachable) {
    fprintf(stderr, "tnv page: %s\n", kUnreachable);
    return kExitUnreachable;
  }
  printf("%s\n", r.text.c_str());
  return r.text == "N/A" || r.text == "n/a" ? kExitFailure : kExitOk;
}

struct FetchArgs {
  std::string url;
  std::string file;
};

int RunFetch(const FetchArgs& args) {
  if (args.url.empty() || args.file.empty()) throw UsageError("expected URL FILE");
  if (args.url.size() > kMaxUrlLength) throw UsageError("the URL is longer than 254 characters");
  // Function -10 takes URL, NUL, FILE as its argument and answers "1" on success. Any other text
  // is a failure: exit 3 when the last message says unreachable, else exit 1.
  CallResult r = Call(-10, args.url + std::string(1, '\0') + args.file);
  if (r.text != "1" && LastMessage() == kUnreachable) {
    fprintf(stderr, "tnv fetch: %s\n", kUnreachable);
    return kExitUnreachable;
  }
  if (r.text != "1") {
    fprintf(stderr, "tnv fetch: nothing fetched from %s\n", args.url.c_str());
    return kExitFailure;
  }
  return kExitOk;
}

}  // namespace

Command AddPageCommand(CLI::App* tnv) {
  auto args = std::make_shared<PageArgs>();
  CLI::App* page = tnv->add_subcommand("page", "a value from a web page");
  page->footer(kPageFooter);
  page->add_option("URL", args->url, "the page")->required();
  CLI::Option* find = page->add_option("--find", args->find, "the first search, N from 1 to 9")
                          ->type_name("N:TEXT");
  CLI::Option* then =
      page->add_option("--then", args->then, "the second search")->type_name("N:TEXT");
  // --find and --then are judged by their counts, so a --find given as "" counts as given, and
  // SearchText then refuses it as a usage error.
  return {page,
          [args, find, then]() { return RunPage(*args, find->count() != 0, then->count() != 0); }};
}

Command AddFetchCommand(CLI::App* tnv) {
  auto args = std::make_shared<FetchArgs>();
  CLI::App* fetch = tnv->add_subcommand("fetch", "save a URL to a file");
  fetch->footer("Saves the body of URL (at most 149999 bytes) to FILE (function -10).");
  fetch->add_option("URL", args->url, "the address")->required();
  fetch->add_option("FILE", args->file, "the file to write")->required();
  return {fetch, [args]() { return RunFetch(*args); }};
}

}  // namespace tnvcli
