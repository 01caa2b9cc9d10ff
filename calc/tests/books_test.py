"""How the add-in keeps quotes and history tables between refreshes, and how it turns field
texts into cell values: against a stand-in for the library and an injected clock."""
import datetime
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pythonpath"))
from tarnavo3calc import cellvalues, history, quotes  # noqa: E402
from tarnavo3calc.library import UNREACHABLE  # noqa: E402

NULL_DATE = datetime.date(1899, 12, 30)


class Clock:
    def __init__(self):
        self.now = 1000.0

    def __call__(self):
        return self.now


class FakeLibrary:
    """A symbol table that function 1 fills from `prices` (None: the service is down), and a
    history page per symbol from `pages`."""

    def __init__(self):
        self.prices = {}
        self.pages = {}
        self.table = {}
        self.message = ""
        self.refreshes = []  # the symbol lists of the calls of function 1
        self.fetches = 0

    def call(self, number, argument="", buffer=b""):
        if number == 0:
            return self.message, 1
        if number == -13:
            self.table = {}
        elif number == 1:
            symbols = [s for s in argument.split(",") if s]
            self.refreshes.append(symbols)
            for s in symbols:
                self.table.setdefault(s, "")
            if self.prices is None:
                self.message = UNREACHABLE
            else:
                for s in symbols:
                    self.table[s] = self.prices.get(s, "N/A")
        elif number in (2, 9, 13):
            if argument not in self.table:
                return "not found", 0
            return self.table[argument], 1
        elif number == 1022:
            self.fetches += 1
            return self.pages.get(argument, ""), 1
        return "", 1

    def last_message(self):
        return self.message


class QuoteBookTest(unittest.TestCase):
    def setUp(self):
        self.clock = Clock()
        self.library = FakeLibrary()
        self.library.prices = {"MSFT": "460.78", "IBM": "132.49", "NVDA": "90.03"}
        self.book = quotes.QuoteBook(self.library, self.clock)

    def quote(self, symbol, formulas, document="doc"):
        return self.book.quote(document, symbol, 2, 60.0, 5.0, lambda: formulas)

    def test_each_refresh_asks_for_what_the_formulas_name_now(self):
        self.assertEqual(self.quote("MSFT", ["MSFT", "IBM"]), ("460.78", None))
        self.assertEqual(self.quote("IBM", ["MSFT", "IBM"]), ("132.49", None))  # no refresh
        # IBM typed over with NVDA: the next refresh no longer asks for IBM.
        self.assertEqual(self.quote("NVDA", ["MSFT", "NVDA"]), ("90.03", None))
        # Another document's symbols join the same refresh.
        self.assertEqual(self.quote("IBM", ["IBM"], "other"), ("132.49", None))
        self.assertEqual(self.library.refreshes, [["MSFT", "IBM"], ["MSFT", "NVDA"], ["MSFT", "NVDA", "IBM"]])

    def test_symbols_that_cannot_be_symbols_are_never_sent(self):
        self.quote("MSFT", ["MSFT", '"NVDA"', "A B", "...", ""])
        self.assertEqual(self.library.refreshes, [["MSFT"]])

    def test_a_symbol_the_formulas_do_not_show_is_kept_while_cells_ask_for_it(self):
        self.quote("MSFT", [])  # computed inside its formula: the scan does not see it
        self.quote("IBM", [])
        self.assertEqual(self.quote("MSFT", []), ("460.78", None))
        self.clock.now += 61
        self.quote("IBM", [])  # MSFT was asked since the last refresh: it stays
        self.clock.now += 61
        self.quote("IBM", [])  # not since then: dropped
        self.assertEqual(self.library.refreshes, [["MSFT"], ["MSFT", "IBM"], ["MSFT", "IBM"], ["IBM"]])

    def test_a_failed_refresh_is_tried_again_after_the_back_off(self):
        prices = self.library.prices
        self.library.prices = None
        self.assertEqual(self.quote("MSFT", ["MSFT", "IBM"]), (None, UNREACHABLE))
        self.assertEqual(self.quote("IBM", ["MSFT", "IBM"]), (None, UNREACHABLE))
        self.clock.now += 4
        self.quote("MSFT", ["MSFT", "IBM"])
        self.assertEqual(len(self.library.refreshes), 1)  # within the back-off
        self.library.prices = prices
        self.clock.now += 1
        self.assertEqual(self.quote("MSFT", ["MSFT", "IBM"]), ("460.78", None))
        self.assertEqual(len(self.library.refreshes), 2)
        self.clock.now += 59
        self.quote("MSFT", ["MSFT", "IBM"])
        self.assertEqual(len(self.library.refreshes), 2)  # after success, the interval

    def test_refresh_answers_the_failure(self):
        self.library.prices = None
        self.assertEqual(self.book.refresh("doc", ["MSFT"], 60.0), (1, UNREACHABLE))
        self.library.prices = {}
        self.assertEqual(self.book.refresh("doc", ["MSFT"], 60.0), (1, None))  # N/A is an answer
        self.assertEqual(self.quote("MSFT", ["MSFT"]), (None, 'Unknown symbol "MSFT"'))


class HistoryBookTest(unittest.TestCase):
    def test_a_table_or_its_failure_is_fetched_once_per_interval(self):
        clock, library = Clock(), FakeLibrary()
        book = history.HistoryBook(library, clock)
        day = datetime.date(2026, 12, 1)
        for _ in range(3):
            with self.assertRaises(history.HistoryError) as raised:
                book.table("NOPE", day, day, NULL_DATE, 60.0, 5.0)
            self.assertEqual(str(raised.exception), 'No history for "NOPE"')
        self.assertEqual(library.fetches, 1)
        clock.now += 60
        self.assertRaises(history.HistoryError, book.table, "NOPE", day, day, NULL_DATE, 60.0, 5.0)
        self.assertEqual(library.fetches, 2)


class FieldValueTest(unittest.TestCase):
    def test_values_a_sheet_can_compute_with(self):
        cases = [
            (9, "12/11/2026\r\n", 46367.0),
            (24, "Dec 14 2026", 46370.0),
            (26, "Dec 14, 2026", 46370.0),
            (24, "Dec 14", "Dec 14"),  # no year given: no day
            (9, "13/45/2026", "13/45/2026"),
            (9, "N/A", "N/A"),
            (13, "6.88T", 6880000000000.0),
            (7, "2.81B", 2810000000.0),
            (11, "12.3M", 12300000.0),
            (7, "123456", 123456.0),
            (15, "3M", "3M"),  # a name stays a name
            (3, "+10.61", 10.61),
        ]
        for number, text, expected in cases:
            with self.subTest(number=number, text=text):
                self.assertEqual(cellvalues.field_value(number, text, NULL_DATE), expected)


if __name__ == "__main__":
    unittest.main()
