// tnv: the command-line front end of the library. Makes a few calls and prints their answers.
#include <cstdio>

#include "api/tnv_main.h"

namespace {

void Show(int number, const char* argument) {
  char buffer[tnv::kResultBufferSize];
  int value = TNVMain(number, argument, buffer);
  printf("TNVMain(%d, \"%s\") = %d  \"%s\"\n", number, argument ? argument : "(null)", value, buffer);
}

}  // namespace

int main() {
  Show(-2, nullptr);
  Show(-1, nullptr);
  Show(1, "MSFT,IBM");
  Show(-12, nullptr);
  Show(2, "MSFT");
  Show(2, "AAPL");
  Show(43, nullptr);
  return 0;
}
