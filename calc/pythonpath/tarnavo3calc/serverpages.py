"""What the quote server says of one symbol, read through the library's page function (1020)
at the address of the quote service the library asks: why it has no quote (tnv serve's
/reason page) and its state (/symbol-status: source, age, stale, last error).

Each page is read at most once per symbol and interval; the first read after the pages were
forgotten (a quote refresh) or after the interval empties the library's page cache (kind r),
so that a page is never served from an older read."""
import time

from .cellvalues import shown
from .library import UNREACHABLE

# The library's built-in quote service, asked while no other is stored.
BUILT_IN_SERVER = "http://127.0.0.1:16240"
STORED_QUOTE_URL = "0x35f0"
STATUS_ITEMS = ("source", "age", "stale", "error")
NO_REASON = "has a value"  # the /reason page of a symbol that has a quote

# The settings store's scrambled form: a start offset k as two hexadecimal digits, then each
# byte XOR-ed with SCRAMBLE_ALPHABET[(k + i) % 99] as two hexadecimal digits.
SCRAMBLE_ALPHABET = (b"EIG.6|vbuirv#,2Q_@cSHn.eZjbZxEMJm.-ykw8*NSt24soA!/#/D06WYrD}efwh&O3PBE}XV]x;<P,,QCFFbE^R>]|"
                     b"82jK-efd")


def unscramble(text):
    """The bytes of a scrambled text as a text (Latin-1); "" for a text that is not one."""
    try:
        k = int(text[:2], 16)
        data = bytes.fromhex(text[2:2 + (len(text) - 2) // 2 * 2])
    except ValueError:
        return ""
    out = bytes(b ^ SCRAMBLE_ALPHABET[(k + i) % len(SCRAMBLE_ALPHABET)] for i, b in enumerate(data))
    return out.split(b"\0")[0].decode("latin-1")


def server_address(stored_quote_url):
    """Scheme, host and port of the stored quote URL (as -9 answers it), or of the built-in
    service when none is stored."""
    url = unscramble(stored_quote_url) if stored_quote_url and stored_quote_url != "Err: registry" else ""
    scheme = url.find("://")
    if scheme < 0:
        return BUILT_IN_SERVER
    end = len(url)
    for c in "/?":
        at = url.find(c, scheme + 3)
        if at >= 0:
            end = min(end, at)
    return url[:end]


def query_value(symbol):
    """The symbol as a query value: letters, digits, . - _ as they are, the rest escaped."""
    return "".join(c if (c.isascii() and c.isalnum()) or c in ".-_" else
                   "".join("%%%02X" % b for b in c.encode("utf-8")) for c in symbol)


class PageFailure(Exception):
    """The page could not be read: the text says why."""


class ServerPages:
    """The pages of the symbols, kept per interval (a failure to read for the back-off)."""

    def __init__(self, library, clock=time.monotonic):
        self.library = library
        self.clock = clock
        self.kept = {}  # (page, symbol) -> (when, items or PageFailure)
        self.cleaned = None  # when the library's page cache was last emptied

    def forget(self):
        """The next page asked for is read afresh."""
        self.kept.clear()
        self.cleaned = None

    def _item(self, url, item):
        search = b'1id="tnv-' + item.encode("ascii") + b'"\0\0'
        return shown(self.library.call(1020, url, search)[0])

    def _read(self, page, symbol, items, interval, retry):
        now = self.clock()
        for key in [k for k, (when, outcome) in self.kept.items()
                    if now - when >= (retry if isinstance(outcome, PageFailure) else interval)]:
            del self.kept[key]
        kept = self.kept.get((page, symbol))
        if kept is None:
            if self.cleaned is None or now - self.cleaned >= interval:
                self.library.call(-11, "r")
                self.cleaned = now
            server = server_address(self.library.call(-9, STORED_QUOTE_URL)[0])
            url = "%s/%s?s=%s" % (server, page, query_value(symbol))
            outcome = {}
            for item in items:
                text = self._item(url, item)
                if text == "n/a":  # nothing read
                    outcome = PageFailure(UNREACHABLE if self.library.last_message() == UNREACHABLE
                                          else "The quote server at %s answered no page" % server)
                    break
                if text == "N/A":  # a page without the item: not tnv serve
                    outcome = PageFailure("The quote server at %s gives no symbol status" % server)
                    break
                outcome[item] = text
            kept = self.kept[(page, symbol)] = (now, outcome)
        return kept

    def reason(self, symbol, interval, retry):
        """Why the quote server has no quote for the symbol; None when it gives no reason."""
        _, outcome = self._read("reason", symbol, ("reason",), interval, retry)
        if isinstance(outcome, PageFailure) or outcome["reason"] in ("", NO_REASON):
            return None
        return outcome["reason"]

    def status(self, symbol, interval, retry):
        """The symbol's state as the quote server told it at the last read: {"source": text,
        "age": seconds or None, "stale": bool, "error": text}. Raises PageFailure."""
        _, outcome = self._read("symbol-status", symbol, STATUS_ITEMS, interval, retry)
        if isinstance(outcome, PageFailure):
            raise outcome
        age = outcome["age"]
        return {
            "source": outcome["source"],
            "age": float(age) if age.isdigit() else None,
            "stale": outcome["stale"] != "0",
            "error": outcome["error"],
        }
