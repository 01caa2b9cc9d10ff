#include "server/gateway/symbol_forms.h"

#include <cstdio>
#include <cstring>

namespace gateway {

namespace {

struct Pair {
  const char* from;
  const char* to;
};

// Yahoo's exchange suffixes and the market identifier codes (ISO 10383) of those exchanges.
constexpr Pair kSuffixMics[] = {
    {"L", "XLON"},  {"DE", "XETR"}, {"F", "XFRA"},  {"PA", "XPAR"}, {"AS", "XAMS"},
    {"BR", "XBRU"}, {"MI", "XMIL"}, {"MC", "XMAD"}, {"SW", "XSWX"}, {"ST", "XSTO"},
    {"OL", "XOSL"}, {"CO", "XCSE"}, {"HE", "XHEL"}, {"VI", "XWBO"}, {"LS", "XLIS"},
    {"IR", "XDUB"}, {"TO", "XTSE"}, {"V", "XTSX"},  {"AX", "XASX"}, {"NZ", "XNZE"},
    {"HK", "XHKG"}, {"T", "XJPX"},  {"NS", "XNSE"}, {"BO", "XBOM"}, {"SI", "XSES"},
    {"KS", "XKRX"}, {"SA", "BVMF"}, {"MX", "XMEX"}, {"JO", "XJSE"},
};

constexpr Pair kIndices[] = {
    {"^GSPC", "SPX"}, {"^DJI", "DJI"}, {"^IXIC", "IXIC"}, {"^NDX", "NDX"}, {"^RUT", "RUT"},
    {"^VIX", "VIX"},
};

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }

// Letters, digits and the marks a plain ticker may hold.
bool PlainTicker(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '-';
    if (!ok) return false;
  }
  return true;
}

bool IsLetter(char c) { return IsUpper(c) || (c >= 'a' && c <= 'z'); }

char Capital(char c) { return IsUpper(c) ? c : static_cast<char>(c - 'a' + 'A'); }

constexpr size_t kUsTickerLetters = 5;  // NYSE and Nasdaq symbols
constexpr size_t kUsClassLetters = 2;   // BRK-B, RDS-A, BF-B

}  // namespace

bool EscapedSymbol(const std::string& symbol, std::string* escaped) {
  escaped->clear();
  if (symbol.empty()) return false;
  for (char c : symbol) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u <= ' ' || u >= 0x7F || c == '/' || c == '%' || c == '?' || c == '#') return false;
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '.' || c == '-' || c == '_';
    if (plain) {
      *escaped += c;
    } else {
      char hex[4];
      snprintf(hex, sizeof(hex), "%%%02X", u);
      *escaped += hex;
    }
  }
  return true;
}

bool CurrencyPair(const std::string& symbol, std::string* base, std::string* quote) {
  if (symbol.size() != 8 || symbol.compare(6, 2, "=X") != 0) return false;
  for (int i = 0; i < 6; ++i) {
    if (!IsUpper(symbol[i])) return false;
  }
  *base = symbol.substr(0, 3);
  *quote = symbol.substr(3, 3);
  return *base != *quote;
}

bool FinnhubForm(const std::string& symbol, std::string* form) {
  size_t hyphen = symbol.find('-');
  size_t letters = hyphen == std::string::npos ? symbol.size() : hyphen;
  size_t share_class = hyphen == std::string::npos ? 0 : symbol.size() - hyphen - 1;
  if (letters == 0 || letters > kUsTickerLetters) return false;
  if (hyphen != std::string::npos && (share_class == 0 || share_class > kUsClassLetters)) return false;
  std::string out;
  for (size_t i = 0; i < symbol.size(); ++i) {
    if (i == hyphen) {
      out += '.';
    } else if (IsLetter(symbol[i])) {
      out += Capital(symbol[i]);
    } else {
      return false;
    }
  }
  *form = out;
  return true;
}

bool TwelveDataForm(const std::string& symbol, std::string* form) {
  std::string base, quote;
  if (CurrencyPair(symbol, &base, &quote)) {
    *form = base + "/" + quote;
    return true;
  }
  if (!symbol.empty() && symbol[0] == '^') {
    for (const Pair& p : kIndices) {
      if (symbol == p.from) {
        *form = p.to;
        return true;
      }
    }
    return false;
  }
  if (!PlainTicker(symbol)) return false;
  size_t dot = symbol.rfind('.');
  if (dot == std::string::npos) {
    *form = symbol;
    return true;
  }
  std::string suffix = symbol.substr(dot + 1);
  for (const Pair& p : kSuffixMics) {
    if (suffix == p.from && dot > 0) {
      *form = symbol.substr(0, dot) + ":" + p.to;
      return true;
    }
  }
  return false;
}

}  // namespace gateway
