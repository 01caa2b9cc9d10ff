"""How the add-in keeps quotes and history tables between refreshes, and how it turns field
texts into cell values: against a stand-in for the library and an injected clock."""
import datetime
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pythonpath"))
from tarnavo3calc import cellvalues, history, quotes, serverpages  # noqa: E402
from tarnavo3calc.library import UNREACHABLE  # noqa: E402

NULL_DATE = datetime.date(1899, 12, 30)
# http://127.0.0.1:16250/q?f=sl1&s= as the settings store keeps it (tnv setting set, then -9).
STORED_URL = ("4B5348245C167E6C7774556B6E7C0E734D02035C79185549157A2F7A5D5A4D501148697276232C32515F40"
              "6353486E2E655A6A625A78454D4A6D2E2D796B77382A4E53743234736F41212F232F4430365759724")
SERVER = "http://127.0.0.1:16250"


class Clock:
    def __init__(self):
        self.now = 1000.0

    def __call__(self):
        return self.now


class FakeLibrary:
    """A symbol table that function 1 fills from `prices` (None: the service is down), a
    history page per symbol from `history_pages` and the quote server's pages from `pages`."""

    def __init__(self):
        self.prices = {}
        self.history_pages = {}
        self.table = {}
        self.message = ""
        self.refreshes = []  # the symbol lists of the calls of function 1
        self.fetches = 0
        self.stored_url = STORED_URL
        self.pages = {}  # URL -> {item id: text} of the quote server's pages
        self.page_reads = []  # (URL, item id) of each call of function 1020
        self.cleans = 0  # calls of -11 "r"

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
            return self.history_pages.get(argument, ""), 1
        elif number == -9:
            return (self.stored_url if argument == "0x35f0" and self.stored_url else "Err: registry"), 1
        elif number == -11 and argument == "r":
            self.cleans += 1
        elif number == 1020:
            item = buffer.split(b"\0")[0].decode()[len('1id="tnv-'):-1]
            self.page_reads.append((argument, item))
            if self.prices is None:
                return "n/a", 1
            return self.pages.get(argument, {}).get(item, "N/A"), 1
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


class ReasonTest(unittest.TestCase):
    def setUp(self):
        self.clock = Clock()
        self.library = FakeLibrary()
        self.library.prices = {"MSFT": "460.78", "ZZZ": "N/A"}
        self.library.pages = {
            SERVER + "/reason?s=NOPE": {"reason": "yahoo: HTTP 429 (retrying in 14 s)"},
            SERVER + "/reason?s=ZZZ": {"reason": "unknown to every source (yahoo)"},
            SERVER + "/reason?s=%5EBAD": {"reason": "not in the data folder"},
            SERVER + "/reason?s=OTHER": {"reason": "has a value"},
        }
        self.book = quotes.QuoteBook(self.library, self.clock, serverpages.ServerPages(self.library, self.clock))

    def quote(self, symbol, number=2):
        return self.book.quote("doc", symbol, number, 60.0, 5.0, lambda: ["MSFT", "NOPE", "ZZZ", "^BAD", "OTHER", "GONE"])

    def test_a_cell_without_a_value_shows_the_servers_reason(self):
        cases = [
            ("NOPE", 'No quote for "NOPE": yahoo: HTTP 429 (retrying in 14 s)'),
            ("ZZZ", 'No quote for "ZZZ": unknown to every source (yahoo)'),  # N/A in the reply
            ("^BAD", 'No quote for "^BAD": not in the data folder'),
            ("OTHER", 'Unknown symbol "OTHER"'),  # the server says it has a value: no reason
            ("GONE", 'Unknown symbol "GONE"'),  # a page without the paragraph: another server
        ]
        for symbol, text in cases:
            with self.subTest(symbol=symbol):
                self.assertEqual(self.quote(symbol), (None, text))
        self.assertEqual(self.quote("MSFT"), ("460.78", None))
        self.library.pages[SERVER + "/reason?s=GONE"] = {"reason": "not in the data folder"}
        self.library.stored_url = ""  # none stored: the library asks its built-in service
        self.library.pages["http://127.0.0.1:16240/reason?s=GONE"] = {"reason": "offline, and not in the cache"}
        self.clock.now += 60
        self.assertEqual(self.quote("GONE"), (None, 'No quote for "GONE": offline, and not in the cache'))

    def test_one_read_per_symbol_and_refresh(self):
        for _ in range(3):
            for number in (2, 15, 7):
                self.quote("NOPE", number)
        self.quote("ZZZ")
        self.assertEqual([url for url, _ in self.library.page_reads],
                         [SERVER + "/reason?s=NOPE", SERVER + "/reason?s=ZZZ"])
        self.assertEqual(self.library.cleans, 1)
        self.clock.now += 60  # the next refresh: read again, from an emptied page cache
        self.quote("NOPE")
        self.assertEqual(len(self.library.page_reads), 3)
        self.assertEqual(self.library.cleans, 2)
        self.assertEqual(len(self.library.refreshes), 2)

    def test_a_failed_refresh_shows_the_failure_and_reads_no_page(self):
        self.library.prices = None
        self.assertEqual(self.quote("NOPE"), (None, UNREACHABLE))
        self.assertEqual(self.library.page_reads, [])


class StatusTest(unittest.TestCase):
    PAGE = SERVER + "/symbol-status?s="

    def setUp(self):
        self.clock = Clock()
        self.library = FakeLibrary()
        self.library.prices = {}
        self.library.pages = {
            self.PAGE + "MSFT": {"source": "yahoo", "age": "12", "stale": "0", "error": ""},
            self.PAGE + "IBM": {"source": "yahoo", "age": "75", "stale": "1", "error": "yahoo: HTTP 429"},
            self.PAGE + "NOPE": {"source": "", "age": "", "stale": "1", "error": "not in the data folder"},
        }
        self.pages = serverpages.ServerPages(self.library, self.clock)

    def status(self, symbol):
        return self.pages.status(symbol, 60.0, 5.0)

    def test_the_items_of_the_page(self):
        self.assertEqual(self.status("MSFT"), {"source": "yahoo", "age": 12.0, "stale": False, "error": ""})
        self.assertEqual(self.status("IBM"), {"source": "yahoo", "age": 75.0, "stale": True, "error": "yahoo: HTTP 429"})
        self.assertEqual(self.status("NOPE"), {"source": "", "age": None, "stale": True, "error": "not in the data folder"})
        with self.assertRaises(serverpages.PageFailure) as raised:
            self.status("OTHER")  # a page without the items: not tnv serve
        self.assertEqual(str(raised.exception), "The quote server at %s gives no symbol status" % SERVER)

    def test_read_once_per_interval(self):
        self.status("MSFT")
        self.clock.now += 59
        self.library.pages[self.PAGE + "MSFT"]["age"] = "71"
        self.assertEqual(self.status("MSFT")["age"], 12.0)
        self.assertEqual(len(self.library.page_reads), 4)  # one per item, the first fetches the page
        self.clock.now += 1
        self.assertEqual(self.status("MSFT")["age"], 71.0)
        self.assertEqual((len(self.library.page_reads), self.library.cleans), (8, 2))

    def test_an_unreachable_server_is_asked_again_after_the_back_off(self):
        prices = self.library.prices
        self.library.prices = None
        self.assertRaises(serverpages.PageFailure, self.status, "MSFT")
        self.library.prices = prices
        self.clock.now += 4
        self.assertRaises(serverpages.PageFailure, self.status, "MSFT")
        self.clock.now += 1
        self.assertEqual(self.status("MSFT")["source"], "yahoo")


class ScrambleTest(unittest.TestCase):
    def test_the_stored_quote_url_gives_the_server(self):
        cases = [(STORED_URL, SERVER), ("Err: registry", "http://127.0.0.1:16240"), ("", "http://127.0.0.1:16240"),
                 ("ZZ12", "http://127.0.0.1:16240")]
        for stored, server in cases:
            with self.subTest(stored=stored):
                self.assertEqual(serverpages.server_address(stored), server)
        self.assertEqual(serverpages.unscramble(STORED_URL), SERVER + "/q?f=sl1&s=")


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
