"""The historical-prices table of a symbol and a range, cell by cell through function 1022."""
import time

from . import cellvalues
from .library import UNREACHABLE

COLUMNS = 7
MAX_ROW = 255  # the row travels as one byte: a header and at most 254 days


class HistoryError(Exception):
    """No table: the text says why."""


def history_table(library, symbol, first, last, null_date):
    """Header row, then one row per day, newest first: dates as Calc dates, prices and
    volumes as numbers."""
    dates = (first.strftime("%Y%m%d") + last.strftime("%Y%m%d")).encode("ascii")

    def cell(row, column):
        text, _ = library.call(1022, symbol, dates + b"\0" + bytes((row, column)))
        return cellvalues.shown(text)

    # The first cell first: a page that was not a table is not kept by the library, so each
    # further cell of it would be fetched again.
    first_cell = cell(1, 1)
    if first_cell != "Date":
        # An error page or an empty page: the first cell says what the service said.
        # (The library keeps 19 characters of a cell: a service's own message would be cut.)
        if not first_cell and library.last_message():
            raise HistoryError(library.last_message())
        raise HistoryError('No history for "%s"' % symbol)
    header = [first_cell] + [cell(1, c) for c in range(2, COLUMNS + 1)]
    rows = [header]
    for r in range(2, MAX_ROW + 1):
        day = cellvalues.parse_day(cell(r, 1))
        if day is None:
            break
        rows.append([cellvalues.serial(day, null_date)] +
                    [cellvalues.cell_value(cell(r, c)) for c in range(2, COLUMNS + 1)])
    return rows


class HistoryBook:
    """History tables as the cells ask for them: a table, or the reason there is none, is
    fetched once per symbol and range and kept for the interval (a failure to reach the
    service for the back-off); the library's page cache of history tables (kind t) is kept
    at most one interval old."""

    def __init__(self, library, clock=time.monotonic):
        self.library = library
        self.clock = clock
        self.last_clean = None
        self.tables = {}  # (symbol, first, last, null date) -> (when, rows or HistoryError)

    def forget(self):
        """The next table asked for is fetched afresh."""
        self.tables.clear()
        self.last_clean = None

    def table(self, symbol, first, last, null_date, interval, retry=None):
        """The rows of the table; raises HistoryError when there is none."""
        now = self.clock()
        key = (symbol, first, last, null_date)
        for k in [k for k, (when, _) in self.tables.items() if now - when >= interval]:
            del self.tables[k]
        kept = self.tables.get(key)
        if kept is not None:
            when, outcome = kept
            unreachable = isinstance(outcome, HistoryError) and str(outcome) == UNREACHABLE
            if not (unreachable and retry is not None and now - when >= retry):
                if isinstance(outcome, HistoryError):
                    raise outcome
                return outcome
        if self.last_clean is None or now - self.last_clean >= interval:
            self.library.call(-11, "t")
            self.last_clean = now
        try:
            outcome = history_table(self.library, symbol, first, last, null_date)
        except HistoryError as e:
            outcome = e
        self.tables[key] = (self.clock(), outcome)
        if isinstance(outcome, HistoryError):
            raise outcome
        return outcome
