"""Quotes for cells: every symbol the sheets ask for is refreshed together, by one call of
function 1 (the library fetches them in batches of 30), at most once per interval."""
import time

from . import cellvalues
from .library import UNREACHABLE

MAX_SYMBOL = 11
_DELIMITERS = set("\t\n\r +,;")


def symbol_problem(symbol):
    """Why a text cannot be a symbol of the library's table, or None."""
    if not symbol:
        return "No symbol given"
    if len(symbol) > MAX_SYMBOL or _DELIMITERS.intersection(symbol) or "\0" in symbol:
        return '"%s" is not a symbol of 1 to %d characters' % (symbol, MAX_SYMBOL)
    return None


class QuoteBook:
    """The symbols asked for so far and the time of the last refresh."""

    def __init__(self, library, clock=time.monotonic):
        self.library = library
        self.clock = clock
        self.asked = {}  # symbols in the order first asked; the values are unused
        self.last_refresh = None

    def due(self, interval):
        return self.last_refresh is None or self.clock() - self.last_refresh >= interval

    def refresh(self, symbols):
        """Adds the symbols to those asked for and refreshes them all: one call of function 1."""
        for s in symbols:
            if symbol_problem(s) is None:
                self.asked.setdefault(s, None)
        self.library.call(1, ",".join(self.asked))
        self.last_refresh = self.clock()
        return len(self.asked)

    def quote(self, symbol, number, interval, sheet_symbols):
        """The value of field `number` of `symbol`: a number, a text, or an error text.

        A symbol not asked for before, or a table older than the interval, refreshes first;
        `sheet_symbols()` names every symbol the document asks for, so that one refresh
        serves all of its cells."""
        if symbol not in self.asked or self.due(interval):
            self.refresh([symbol] + list(sheet_symbols()))
        last, found = self.library.call(2, symbol)
        last = cellvalues.shown(last)
        if not found or not last:
            if self.library.last_message() == UNREACHABLE:
                return UNREACHABLE
            return 'No quote for "%s"' % symbol
        if last == "N/A":
            return 'Unknown symbol "%s"' % symbol
        text, _ = self.library.call(number, symbol)
        return cellvalues.cell_value(text)

    def any_quote(self):
        """Whether any symbol asked for has a last price."""
        return any(cellvalues.shown(self.library.call(2, s)[0]) not in ("", "N/A") for s in self.asked)
