"""The historical-prices table of a symbol and a range, cell by cell through function 1022."""
import time

from . import cellvalues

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

    header = [cell(1, c) for c in range(1, COLUMNS + 1)]
    if header[0] != "Date":
        # An error page or an empty page: the first cell says what the service said.
        # (The library keeps 19 characters of a cell: a service's own message would be cut.)
        if not header[0] and library.last_message():
            raise HistoryError(library.last_message())
        raise HistoryError('No history for "%s"' % symbol)
    rows = [header]
    for r in range(2, MAX_ROW + 1):
        day = cellvalues.parse_day(cell(r, 1))
        if day is None:
            break
        rows.append([cellvalues.serial(day, null_date)] +
                    [cellvalues.cell_value(cell(r, c)) for c in range(2, COLUMNS + 1)])
    return rows


class HistoryBook:
    """Keeps the library's page cache of history tables (kind t) at most one interval old:
    a table, or a failure, is fetched once per symbol, range and interval."""

    def __init__(self, library, clock=time.monotonic):
        self.library = library
        self.clock = clock
        self.last_clean = None

    def table(self, symbol, first, last, null_date, interval):
        if self.last_clean is None or self.clock() - self.last_clean >= interval:
            self.library.call(-11, "t")
            self.last_clean = self.clock()
        return history_table(self.library, symbol, first, last, null_date)
