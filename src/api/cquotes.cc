#include "api/cquotes.h"

CQuotes::CQuotes() {}

CQuotes& CQuotes::operator=(const CQuotes&) { return *this; }
