"""Quotes for cells: every symbol the open documents ask for is refreshed together, by one
call of function 1 (the library fetches them in batches of 30), at most once per interval,
and after a failed refresh again after a short back-off."""
import time

from . import cellvalues
from .library import UNREACHABLE

MAX_SYMBOL = 11
# Never part of a symbol of any service: quotes (typed or typographic), the library's list
# delimiters and blanks.
_NEVER_IN_SYMBOLS = frozenset("\"'`,;+\u201c\u201d\u201e\u2018\u2019")
NO_ANSWER = "The quote service answered nothing: no quote refreshed"


def symbol_text(value):
    """A cell value as a symbol: a whole number without its decimals, the text without its
    outer blanks; nothing, or an empty cell (which a cell function receives as 0), as ""."""
    if value is None:
        return ""
    if isinstance(value, float):
        if value == 0:
            return ""
        return str(int(value)) if value.is_integer() else repr(value)
    return str(value).strip()


def symbol_problem(symbol):
    """Why a text cannot be a symbol, or None. The text comes without its outer blanks."""
    if not symbol:
        return "No symbol given"
    if (any(c in _NEVER_IN_SYMBOLS or c.isspace() or ord(c) < 32 for c in symbol)
            or not any(c.isalnum() for c in symbol)):
        return "Not a symbol: %s (a symbol has letters or digits, no quotes, commas, semicolons, plus signs or blanks)" % symbol
    if len(symbol) > MAX_SYMBOL:
        return '"%s" is not a symbol of 1 to %d characters' % (symbol, MAX_SYMBOL)
    return None


class QuoteBook:
    """The library's quote table, as the open documents ask for it.

    The table is process-wide; each document names its symbols, read from its formulas at
    each refresh, so a symbol that no cell asks for any more is no longer fetched. A symbol
    that a cell computes in a way the formulas do not show is kept while cells ask for it:
    a refresh drops it when no cell asked for it since the refresh before. A refresh that fails is remembered as one: it is tried again after
    the back-off, not at every cell."""

    def __init__(self, library, clock=time.monotonic, pages=None):
        self.library = library
        self.clock = clock
        self.pages = pages  # the quote server's pages (ServerPages), read again after a refresh
        self.scanned = {}   # document -> symbols its formulas named at its last refresh
        self.met = {}       # document -> {symbol the formulas do not name: when last asked}
        self.sent = set()   # the symbols of the last refresh: the table holds them
        self.last_refresh = None
        self.failure = None  # what went wrong in the last refresh; None when it went well
        self.scanning = False

    def due(self, interval, retry):
        if self.last_refresh is None:
            return True
        return self.clock() - self.last_refresh >= (retry if self.failure else interval)

    def refresh(self, document, symbols, interval, asked=None, open_documents=None):
        """Refreshes what every open document asks for, the document's symbols as its
        formulas name them now, and `asked`, the symbol of the cell that calls: one call of
        function 1. Answers the number of symbols and the failure text or None."""
        now = self.clock()
        self.scanned[document] = [s for s in dict.fromkeys(symbols) if symbol_problem(s) is None]
        met = self.met.setdefault(document, {})
        if asked is not None and asked not in self.scanned[document]:
            met[asked] = now
        if self.last_refresh is not None:
            for s in [s for s, when in met.items() if when < self.last_refresh]:
                del met[s]  # not asked since the refresh before
        if open_documents is not None:
            for gone in (set(self.scanned) | set(self.met)) - set(open_documents) - {document}:
                self.scanned.pop(gone, None)
                self.met.pop(gone, None)
        wanted = list(dict.fromkeys(
            [s for listed in self.scanned.values() for s in listed] +
            [s for recent in self.met.values() for s in recent]))
        before = self.library.last_message()
        # Emptied first, so that the table holds exactly what is asked for and a field that
        # is empty afterwards was not answered.
        self.library.call(-13)
        self.library.call(1, ",".join(wanted))
        answered = any(self._last_price(s) for s in wanted)
        message = self.library.last_message()
        if wanted and not answered:
            self.failure = UNREACHABLE if message == UNREACHABLE else NO_ANSWER
        elif message == UNREACHABLE and before != UNREACHABLE:
            self.failure = UNREACHABLE  # some batch could not be fetched
        else:
            self.failure = None
        self.sent = set(wanted)
        self.last_refresh = self.clock()
        if self.pages is not None:
            self.pages.forget()
        return len(wanted), self.failure

    def _scan(self, sheet_symbols):
        """The symbols of the document's formulas. Reading them computes the cells they are
        in, which may hold quotes themselves: a quote asked for while the scan runs does not
        scan again."""
        if self.scanning:
            return []
        self.scanning = True
        try:
            return list(sheet_symbols())
        finally:
            self.scanning = False

    def _last_price(self, symbol):
        return cellvalues.shown(self.library.call(2, symbol)[0])

    def quote(self, document, symbol, number, interval, retry, sheet_symbols, open_documents=None):
        """The text of field `number` of `symbol`, or (None, error text): for a symbol
        without a quote, the quote server's reason when it gives one.

        A symbol not in the table, or a table older than the interval (the back-off after a
        failure), refreshes first; `sheet_symbols()` names every symbol the document's
        formulas ask for, so that one refresh serves all of its cells."""
        if symbol not in self.sent or self.due(interval, retry):
            self.refresh(document, self._scan(sheet_symbols), interval, symbol,
                         open_documents() if open_documents else None)
        elif symbol not in self.scanned.get(document, ()):
            self.met.setdefault(document, {})[symbol] = self.clock()
        last, found = self.library.call(2, symbol)
        last = cellvalues.shown(last)
        if not found or not last or last == "N/A":
            if last != "N/A":  # nothing answered for it
                if self.failure:
                    return None, self.failure
                if self.library.last_message() == UNREACHABLE:
                    return None, UNREACHABLE
            # The quote server's reason, when it gives one, says more than the reply line.
            reason = self.pages.reason(symbol, interval, retry) if self.pages is not None else None
            if reason:
                return None, 'No quote for "%s": %s' % (symbol, reason)
            return None, ('Unknown symbol "%s"' if last == "N/A" else 'No quote for "%s"') % symbol
        return self.library.call(number, symbol)[0], None
