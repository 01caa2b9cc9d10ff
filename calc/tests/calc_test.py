"""The Calc extension in a real headless LibreOffice, against tnv serve on the sample data:
cell values compared with what tnv answers, the requests a sheet costs, and the texts that
cells show when something is wrong.

Environment: TNV_BINARY (the tnv program), TNV_SERVE_DATA (the sample data folder),
TNV_CALC_OXT (the extension file), TNV_CALC_LIBRARY (the library file the extension carries).
Runs under Debian's /usr/bin/python3, which has the uno module."""
import csv
import datetime
import io
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

import uno

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from counting_proxy import CountingProxy  # noqa: E402
from office import Office, install_extension  # noqa: E402

TNV = os.environ["TNV_BINARY"]
DATA = os.environ["TNV_SERVE_DATA"]
OXT = os.environ["TNV_CALC_OXT"]
LIBRARY = os.environ["TNV_CALC_LIBRARY"]

QUOTE_PATH = "/q?f=sa0a5a2bb6c1c4d0d1ee7e8e9f6i5j0j1j4kk3l1m2m3m4m5m6m7m8no0o1pp5p6qrr1r5r6r7s3t1t7t8vxy&s="
UNREACHABLE = "Server unreachable. Check Internet connection."
CALC_DAY_ZERO = datetime.date(1899, 12, 30)
NOT_A_SYMBOL = ("Not a symbol: %s (a symbol has letters or digits, no quotes, commas, semicolons, "
                "plus signs or blanks)")
FORMULA_RESULT_VALUE, FORMULA_RESULT_STRING = 1, 2  # com.sun.star.sheet.FormulaResult

work = serve = proxy = profile = env = office_env = office_log = None


def environment(config, temp="temp"):
    """The environment of tnv or the office. They share the settings store but not the
    temporary folder, which holds the library's page caches."""
    return dict(os.environ, HOME=os.path.join(work, "home"), XDG_CONFIG_HOME=config,
                temp=os.path.join(work, temp), TMPDIR=os.path.join(work, temp))


def point_library_at(config, base):
    """Stores the addresses of the quote, settings and history services in a settings store."""
    for name, value in (("0x35f0", base + QUOTE_PATH), ("URLSETTINGS", base + "/settings"),
                        ("URLHISTORY", base)):
        subprocess.run([TNV, "setting", "set", name, value], env=environment(config), check=True,
                       stdout=subprocess.DEVNULL)


def setUpModule():
    global work, serve, proxy, profile, env, office_env, office_log
    work = tempfile.mkdtemp(prefix="tnv-calc.")
    for folder in ("home", "temp", "office-temp", "config"):
        os.mkdir(os.path.join(work, folder))
    env = environment(os.path.join(work, "config"))
    office_env = environment(os.path.join(work, "config"), "office-temp")
    serve = subprocess.Popen([TNV, "serve", "--port", "0", "--data", DATA], env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, text=True)
    port = re.search(r"127\.0\.0\.1:(\d+)", serve.stdout.readline())
    if not port:
        raise RuntimeError("tnv serve did not start")
    proxy = CountingProxy(int(port.group(1)))
    point_library_at(os.path.join(work, "config"), proxy.url())
    profile = os.path.join(work, "profile")
    install_extension(profile, OXT)
    office_log = open(os.path.join(work, "office.log"), "w+")


def tearDownModule():
    if office_log:
        # What the office printed, but for its notice that it found no Java.
        office_log.seek(0)
        sys.stderr.writelines(line for line in office_log if "javaldx" not in line)
        office_log.close()
    if proxy:
        proxy.stop()
    if serve:
        serve.terminate()
        serve.wait()
    shutil.rmtree(work, ignore_errors=True)


def tnv_csv(*args):
    """The rows of a tnv command's CSV output (the command runs beside the office, on the
    same settings store)."""
    out = subprocess.run([TNV] + list(args) + ["--csv"], env=env, capture_output=True, text=True).stdout
    return list(csv.reader(io.StringIO(out)))


MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
SCALES = {"K": 1e3, "M": 1e6, "B": 1e9, "T": 1e12}


def as_cell(text, field=""):
    """What a cell should hold for a text tnv prints for a field: a date with its year as a
    Calc date, an abbreviated count (6.88T) as its number, a number where it reads as one."""
    us = re.fullmatch(r"(\d+)/(\d+)/(\d{4})", text)
    if field in ("TradeDate", "DividendPayDate", "ExDividendDate") and us:
        return calc_day("%s-%02d-%02d" % (us.group(3), int(us.group(1)), int(us.group(2))))
    named = re.fullmatch(r"([A-Z][a-z]{2}) (\d+),? (\d{4})", text)
    if field in ("DividendPayDate", "ExDividendDate") and named:
        return calc_day("%s-%02d-%02d" % (named.group(3), MONTHS.index(named.group(1)) + 1, int(named.group(2))))
    abbreviated = re.fullmatch(r"([\d.]+)([KMBT])", text)
    if field in ("Volume", "AvgDailyVolume", "MarketCap", "ExtraS3", "BidSize", "AskSize", "Ebitda",
                 "LastTradeSize") and abbreviated:
        return round(float(abbreviated.group(1)) * SCALES[abbreviated.group(2)])
    try:
        return float(text)
    except ValueError:
        return text


def result(cell):
    kind = cell.FormulaResultType2
    if kind == FORMULA_RESULT_VALUE:
        return cell.getValue()
    if kind == FORMULA_RESULT_STRING:
        return cell.getString()
    return "Err:%d" % cell.getError()


def calc_day(text):
    return float((datetime.date.fromisoformat(text) - CALC_DAY_ZERO).days)


def column_name(index):
    """0 -> A, 25 -> Z, 26 -> AA."""
    name = ""
    index += 1
    while index:
        index, rest = divmod(index - 1, 26)
        name = chr(ord("A") + rest) + name
    return name


class CalcTest(unittest.TestCase):
    office_environment = None  # None: the module's office_env

    def setUp(self):
        self.office = Office(profile, self.office_environment or office_env, office_log)
        self.addCleanup(self.office.stop)
        self.doc = self.office.new_sheet()
        self.sheet = self.doc.Sheets.getByIndex(0)

    def cell(self, name):
        return self.sheet.getCellRangeByName(name)

    def formula(self, name, text):
        self.cell(name).setFormula(text)
        return result(self.cell(name))


class QuoteTest(CalcTest):
    def test_every_field_by_name_and_number_matches_tnv_quote(self):
        symbols = ["MSFT", "IBM", "SAP.DE"]
        numbers = [str(n) for n in range(2, 43)]
        table = tnv_csv("quote", *symbols, "--fields", ",".join(numbers))
        names = table[0][1:]
        self.assertEqual(len(names), len(numbers))
        self.sheet.getCellRangeByName("A2:A4").setDataArray(tuple((s,) for s in symbols))
        last = column_name(len(names))
        self.cell("B1:%s1" % last).setDataArray((tuple(names),))
        # Rows 2-4: fields by name from the header; row 5: MSFT again, fields by number.
        self.cell("B2:%s5" % last).setFormulaArray(
            tuple(tuple("=TNVQUOTE($A%d;%s$1)" % (r, column_name(c + 1)) for c in range(len(names)))
                  for r in (2, 3, 4)) +
            (tuple('=TNVQUOTE("MSFT";%s)' % n for n in numbers),))
        for row, expected in ((2, table[1]), (3, table[2]), (4, table[3]), (5, table[1])):
            for c, name in enumerate(names):
                with self.subTest(row=row, field=name):
                    self.assertEqual(result(self.cell("%s%d" % (column_name(c + 1), row))),
                                     as_cell(expected[c + 1], name))


class HistoryTest(CalcTest):
    def test_table_matches_tnv_history(self):
        cases = [
            # symbol, start and end as the formula gives them, the same days for tnv
            ("MSFT", "DATE(2026;12;1)", "DATE(2026;12;11)", "2026-12-01", "2026-12-11"),
            ("IBM", '"2026-12-01"', '"2026-12-11"', "2026-12-01", "2026-12-11"),
            # more days than the library addresses: the newest 254
            ("AAPL", '"2024-01-01"', "DATE(2026;12;31)", "2024-01-01", "2026-12-31"),
            # a range without trading days: the header alone
            ("MSFT", '"2026-12-12"', '"2026-12-13"', "2026-12-12", "2026-12-13"),
        ]
        for i, (symbol, start, end, first, last) in enumerate(cases):
            with self.subTest(symbol=symbol, start=start, end=end):
                expected = tnv_csv("history", symbol, first, last)
                columns = [column_name(9 * i + c) for c in range(8)]
                call = 'TNVHISTORY("%s";%s;%s)' % (symbol, start, end)
                mark = proxy.mark()
                self.cell("%s1:%s%d" % (columns[0], columns[6], len(expected))).setArrayFormula("=" + call)
                got = [[result(self.cell("%s%d" % (c, r))) for c in columns[:7]] for r in range(1, len(expected) + 1)]
                self.assertEqual(got[0], expected[0])
                self.assertEqual(got[1:], [[calc_day(row[0])] + [float(v) for v in row[1:]] for row in expected[1:]])
                # The array is exactly the table: no row or column more.
                self.assertEqual(self.formula(columns[7] + "1", "=ROWS(%s)" % call), len(expected))
                self.assertEqual(self.formula(columns[7] + "2", "=COLUMNS(%s)" % call), 7)
                # Three computations of the table, one request.
                self.assertEqual(len(proxy.since(mark, "/table.csv")), 1)


class BatchTest(CalcTest):
    def test_a_sheet_of_200_cells_costs_one_refresh(self):
        served = sorted(name[:-4] for name in os.listdir(os.path.join(DATA, "history")))
        symbols = served + ["ZZ%02d" % i for i in range(100 - len(served))]
        # One tnv quote of the same symbols: the requests of one refresh in a fresh process.
        mark = proxy.mark()
        tnv_csv("quote", *symbols, "--fields", "LastPrice")
        one_refresh = {path: len(proxy.since(mark, path)) for path in ("/q", "/settings", "/table.csv")}
        self.assertEqual(one_refresh["/q"], 4)

        # The sheet as a user's sheet comes: all of its formulas are there before the first
        # is computed (the office computes API-set formulas at once, so calculation is off).
        self.doc.enableAutomaticCalculation(False)
        self.cell("A1:A100").setDataArray(tuple((s,) for s in symbols))
        self.cell("B1:C100").setFormulaArray(
            tuple(('=TNVQUOTE(A%d;"LastPrice")' % r, '=TNVQUOTE(A%d;"Name")' % r) for r in range(1, 101)))
        mark = proxy.mark()
        self.doc.calculateAll()
        cost = {path: len(proxy.since(mark, path)) for path in one_refresh}
        self.assertEqual(cost, one_refresh)
        batches = [q.split("&s=")[1].split("+") for q in proxy.since(mark, "/q")]
        # Batches in flight together may arrive in any order.
        self.assertEqual(sorted(len(b) for b in batches), [10, 30, 30, 30])
        self.assertEqual(sorted(sum(batches, [])), sorted(symbols))
        self.doc.enableAutomaticCalculation(True)

        quoted = {row[0]: row[1] for row in tnv_csv("quote", *served, "--fields", "LastPrice")[1:]}
        for r, symbol in enumerate(symbols, start=1):
            if symbol in quoted:
                self.assertEqual(result(self.cell("B%d" % r)), float(quoted[symbol]), symbol)
            else:
                self.assertEqual(result(self.cell("C%d" % r)), 'No quote for "%s": not in the data folder' % symbol)
        # The reasons: one page per symbol without a quote, whatever the number of its cells.
        self.assertEqual(sorted(proxy.since(mark, "/reason")),
                         sorted("s=" + s for s in symbols if s not in quoted))

        # Within the interval a recalculation costs nothing; TNVREFRESH() refreshes at once.
        mark = proxy.mark()
        self.doc.calculateAll()
        self.assertEqual(proxy.since(mark, "/q"), [])
        self.assertEqual(proxy.since(mark, "/reason"), [])
        self.assertRegex(self.formula("E1", "=TNVREFRESH()"), r"^Refreshed 100 symbols at \d\d:\d\d:\d\d$")
        self.assertEqual(len(proxy.since(mark, "/q")), 4)

    def test_after_the_interval_a_recalculation_fetches_once_again(self):
        self.office.set_setting("RefreshSeconds", 1.0)
        self.addCleanup(self.office.set_setting, "RefreshSeconds", 60.0)
        self.cell("A1:A3").setDataArray((("MSFT",), ("IBM",), ("AAPL",)))
        self.cell("B1:B3").setFormulaArray(tuple(('=TNVQUOTE(A%d;"LastPrice")' % r,) for r in (1, 2, 3)))
        self.cell("D1:J11").setArrayFormula('=TNVHISTORY("MSFT";"2026-11-30";"2026-12-11")')
        time.sleep(1.5)
        mark = proxy.mark()
        self.doc.calculateAll()
        self.assertEqual(len(proxy.since(mark, "/q")), 1)
        self.assertEqual(len(proxy.since(mark, "/table.csv")), 1)


class ErrorTest(CalcTest):
    def test_cells_show_what_went_wrong(self):
        cases = [
            ('=TNVQUOTE("NOSUCH";"LastPrice")', 'No quote for "NOSUCH": not in the data folder'),
            ('=TNVQUOTE("MSFT";"Price")', 'Unknown field "Price": use a name such as LastPrice, or a number 2 to 42'),
            ('=TNVQUOTE("MSFT";43)', 'Unknown field "43": use a name such as LastPrice, or a number 2 to 42'),
            ('=TNVQUOTE("";"LastPrice")', "No symbol given"),
            ('=TNVQUOTE("ABCDEFGHIJKL";"LastPrice")', '"ABCDEFGHIJKL" is not a symbol of 1 to 11 characters'),
            ('=TNVQUOTE("MSFT,IBM";"LastPrice")', NOT_A_SYMBOL % "MSFT,IBM"),
            ('=TNVQUOTE("""NVDA""";"LastPrice")', NOT_A_SYMBOL % '"NVDA"'),
            ('=TNVQUOTE("BRK B";"LastPrice")', NOT_A_SYMBOL % "BRK B"),
            ('=TNVQUOTE("...";"LastPrice")', NOT_A_SYMBOL % "..."),
            ('=TNVHISTORY("NOSUCH";"2026-12-01";"2026-12-11")', 'No history for "NOSUCH"'),
            ('=TNVHISTORY("MSFT";"2026-13-01";"2026-12-11")', 'Bad date "2026-13-01": use a date, or a text YYYY-MM-DD'),
            ('=TNVHISTORY("MSFT";"2026-12-11";"2026-12-01")', "The start date is after the end date"),
            ("=TNV(9999)", "TNVMain:Invalid function number"),
            ('=TNV(2;"NEVERASKED")', '"NEVERASKED" not found. Make sure TNVSymbols() has proper symbol selected.'),
        ]
        for formula, expected in cases:
            with self.subTest(formula=formula):
                self.assertEqual(self.formula("A1", formula), expected)


class StatusTest(CalcTest):
    def test_status_cells_read_the_servers_symbol_status(self):
        cases = [
            ('=TNVSTATUS("MSFT")', "file, 0 s old"),
            ('=TNVSTATUS("MSFT";"source")', "file"),
            ('=TNVSTATUS("MSFT";"Age")', 0.0),
            ('=TNVSTATUS("MSFT";"stale")', 0.0),
            ('=TNVSTATUS("MSFT";"error")', ""),
            ('=TNVSTATUS("NOSUCH")', "No value: not in the data folder"),
            ('=TNVSTATUS("NOSUCH";"source")', ""),
            ('=TNVSTATUS("NOSUCH";"age")', ""),
            ('=TNVSTATUS("NOSUCH";"STALE")', 1.0),
            ('=TNVSTATUS("NOSUCH";"error")', "not in the data folder"),
            ('=TNVSTATUS("MSFT";"price")', 'Unknown status item "price": use source, age, stale or error'),
            ('=TNVSTATUS("")', "No symbol given"),
            ('=TNVSTATUS("MSFT,IBM")', NOT_A_SYMBOL % "MSFT,IBM"),
        ]
        mark = proxy.mark()
        cells = ["A%d" % r for r in range(1, len(cases) + 1)]
        for cell, (formula, expected) in zip(cells, cases):
            with self.subTest(formula=formula):
                self.assertEqual(self.formula(cell, formula), expected)
        # One page per symbol; a recalculation within the interval reads none again.
        self.doc.calculateAll()
        self.assertEqual([result(self.cell(c)) for c in cells], [expected for _, expected in cases])
        self.assertEqual(sorted(proxy.since(mark, "/symbol-status")),
                         ["s=MSFT", "s=NOSUCH"])


class PackageTest(unittest.TestCase):
    def test_windows_dlls_travel_with_their_platforms(self):
        folders = {}
        for width, name in (("win32", "Tarnavo3.dll"), ("win64", "Tarnavo3_x64.dll")):
            folders[width] = os.path.join(work, "package", width)
            os.makedirs(folders[width], exist_ok=True)
            with open(os.path.join(folders[width], name), "wb") as f:
                f.write(b"MZ " + name.encode())
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build-extension.sh")
        for options, libraries, platforms in (
                ([], ["libtarnavo3.so"], "linux_x86_64"),
                (["--win32", folders["win32"], "--win64", folders["win64"]],
                 ["Tarnavo3.dll", "Tarnavo3_x64.dll", "libtarnavo3.so"],
                 "linux_x86_64,windows_x86,windows_x86_64")):
            with self.subTest(options=options):
                oxt = os.path.join(work, "package", "tarnavo3-calc.oxt")
                subprocess.run(["bash", script, "--library", LIBRARY, "--output", oxt] + options, check=True,
                               stdout=subprocess.DEVNULL)
                with zipfile.ZipFile(oxt) as z:
                    self.assertEqual(sorted(n[4:] for n in z.namelist() if n.startswith("lib/")), libraries)
                    description = z.read("description.xml").decode()
                self.assertIn('<platform value="%s"/>' % platforms, description)
        missing = subprocess.run(["bash", script, "--library", LIBRARY, "--output", oxt, "--win32", work],
                                 capture_output=True, text=True)
        self.assertEqual(missing.returncode, 1)
        self.assertIn("missing %s/Tarnavo3.dll" % work, missing.stderr)


class UnreachableTest(CalcTest):
    def setUp(self):
        # A settings store that points the library at a port where nothing listens.
        config = os.path.join(work, "config-unreachable")
        os.makedirs(config, exist_ok=True)
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            port = s.getsockname()[1]
        point_library_at(config, "http://127.0.0.1:%d" % port)
        self.office_environment = environment(config, "office-temp")
        super().setUp()

    def test_cells_say_the_service_is_unreachable(self):
        self.cell("B1").setFormula('=TNVQUOTE("IBM";"LastPrice")')  # something for TNVREFRESH()
        for formula in ('=TNVQUOTE("MSFT";"LastPrice")', '=TNVHISTORY("MSFT";"2026-12-01";"2026-12-11")',
                        '=TNVSTATUS("MSFT")', "=TNVREFRESH()", "=TNV(0)"):
            with self.subTest(formula=formula):
                self.assertEqual(self.formula("A1", formula), UNREACHABLE)


class ExampleSheetTest(CalcTest):
    def test_the_example_sheet_computes_what_tnv_answers(self):
        path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "quotes.ods")
        self.doc = self.office.open(uno.systemPathToFileUrl(os.path.realpath(path)))
        self.sheet = self.doc.Sheets.getByIndex(0)
        self.doc.calculateAll()  # the stored values are those of the day it was written
        header = [self.cell("%s4" % column_name(c)).getString() for c in range(10)]
        symbols = [self.cell("A%d" % r).getString() for r in range(5, 13)]
        table = tnv_csv("quote", *symbols, "--fields", ",".join(header[1:]))
        self.assertEqual(table[0], header)
        for r, expected in enumerate(table[1:], start=5):
            self.assertEqual([result(self.cell("%s%d" % (column_name(c), r))) for c in range(1, 10)],
                             [as_cell(v, name) for v, name in zip(expected[1:], header[1:])])
        self.assertEqual(result(self.cell("B14")), 'No quote for "NOPE": not in the data folder')
        self.assertEqual(result(self.cell("A18")), calc_day(tnv_csv("history", "MSFT", "2026-11-30", "2026-12-11")[1][0]))


def batches_since(mark):
    """The symbol lists of the quote requests made after mark."""
    return [q.split("&s=")[1].split("+") for q in proxy.since(mark, "/q")]


def last_prices(*symbols):
    return {row[0]: float(row[1]) for row in tnv_csv("quote", *symbols, "--fields", "LastPrice")[1:]}


class OddSymbolTest(CalcTest):
    def test_a_quoted_ticker_spoils_no_other_and_fixing_its_cell_heals_it(self):
        prices = last_prices("MSFT", "IBM", "AAPL", "NVDA")
        self.cell("A1:A3").setDataArray((("MSFT",), ('"NVDA"',), ("IBM",)))
        mark = proxy.mark()
        self.cell("B1:B3").setFormulaArray(tuple(('=TNVQUOTE(A%d;"LastPrice")' % r,) for r in (1, 2, 3)))
        self.assertEqual([result(self.cell("B%d" % r)) for r in (1, 2, 3)],
                         [prices["MSFT"], NOT_A_SYMBOL % '"NVDA"', prices["IBM"]])
        self.assertEqual(batches_since(mark), [["MSFT", "IBM"]])
        # Each refresh asks for what the cells name now: a symbol typed over is no longer sent.
        for fixed in ("AAPL", "NVDA"):
            with self.subTest(fixed=fixed):
                mark = proxy.mark()
                self.cell("A2").setString(fixed)
                self.assertEqual(result(self.cell("B2")), prices[fixed])
                self.assertEqual(batches_since(mark), [["MSFT", fixed, "IBM"]])
        self.assertEqual([result(self.cell("B%d" % r)) for r in (1, 3)], [prices["MSFT"], prices["IBM"]])

    def test_tnv_quote_answers_the_good_symbols_beside_a_quoted_one(self):
        rows = {row[0]: row[1] for row in tnv_csv("quote", "MSFT", '"NVDA"', "IBM", "--fields", "LastPrice")[1:]}
        self.assertEqual(sorted(rows), ['"NVDA"', "IBM", "MSFT"])
        self.assertRegex(rows["MSFT"], r"^\d+\.\d\d$")
        self.assertRegex(rows["IBM"], r"^\d+\.\d\d$")
        self.assertEqual(rows['"NVDA"'], "")


class ComputedSymbolTest(CalcTest):
    def test_a_sheet_of_computed_symbols_opened_with_recalculation_costs_one_refresh(self):
        symbols = sorted(name[:-4] for name in os.listdir(os.path.join(DATA, "history")))[:40]
        mark = proxy.mark()
        prices = last_prices(*symbols)
        one_refresh = {path: len(proxy.since(mark, path)) for path in ("/q", "/settings")}
        self.assertEqual(one_refresh["/q"], 2)
        # Typed as people type them; the symbol column computes the symbol.
        self.cell("X1:X40").setDataArray(tuple((" %s " % s.lower(),) for s in symbols))
        self.cell("A1:B40").setFormulaArray(
            tuple(("=UPPER(TRIM(X%d))" % r, '=TNVQUOTE(A%d;"LastPrice")' % r) for r in range(1, 41)))
        url = uno.systemPathToFileUrl(os.path.join(work, "computed.ods"))
        self.doc.storeToURL(url, ())
        # A fresh office opens it and recalculates it on load.
        self.office.stop()
        self.office = Office(profile, office_env, office_log)
        self.addCleanup(self.office.stop)
        recalculation = ("/org.openoffice.Office.Calc/Formula/Load", "ODFRecalcMode")
        self.office.set_configuration(*recalculation, 0)  # always
        self.addCleanup(self.office.set_configuration, *recalculation, 1)
        mark = proxy.mark()
        self.doc = self.office.open(url)
        self.sheet = self.doc.Sheets.getByIndex(0)
        self.assertEqual([result(self.cell("B%d" % r)) for r in range(1, 41)], [prices[s] for s in symbols])
        self.assertEqual({path: len(proxy.since(mark, path)) for path in one_refresh}, one_refresh)
        self.assertEqual(sorted(sum(batches_since(mark), [])), symbols)
        self.assertEqual(len(proxy.since(mark, "/table.csv")), 0)


class EmptyArgumentTest(CalcTest):
    def test_empty_cells_read_plainly_and_send_nothing(self):
        cases = [
            ('=TNVQUOTE(Z1;"LastPrice")', "No symbol given"),
            ('=TNVQUOTE("MSFT";Z1)', "No field given"),
            ('=TNVQUOTE("MSFT")', "No field given"),
            ('=TNVHISTORY(Z1;"2026-12-01";"2026-12-11")', "No symbol given"),
            ('=TNVHISTORY("MSFT";Z1;"2026-12-11")', "No start date"),
            ('=TNVHISTORY("MSFT";"2026-12-01";Z1)', "No end date"),
        ]
        mark = proxy.mark()
        for formula, expected in cases:
            with self.subTest(formula=formula):
                self.assertEqual(self.formula("A1", formula), expected)
        self.assertEqual(proxy.requests[mark:], [])


class FailureTest(CalcTest):
    def test_a_failed_history_array_costs_one_request_per_interval(self):
        mark = proxy.mark()
        self.cell("A1:G3").setArrayFormula('=TNVHISTORY("NOSUCH";"2026-12-01";"2026-12-11")')
        self.assertEqual(result(self.cell("A1")), 'No history for "NOSUCH"')
        self.doc.calculateAll()
        self.doc.calculateAll()
        self.assertEqual(len(proxy.since(mark, "/table.csv")), 1)

    def test_after_an_outage_prices_return_once_the_back_off_is_over(self):
        self.office.set_setting("RetrySeconds", 60.0)
        self.addCleanup(self.office.set_setting, "RetrySeconds", 5.0)
        prices = last_prices("MSFT", "IBM", "AAPL")
        proxy.down = True
        self.addCleanup(setattr, proxy, "down", False)
        self.cell("A1:A3").setDataArray((("MSFT",), ("IBM",), ("AAPL",)))
        mark = proxy.mark()
        self.cell("B1:B3").setFormulaArray(tuple(('=TNVQUOTE(A%d;"LastPrice")' % r,) for r in (1, 2, 3)))
        self.assertEqual([result(self.cell("B%d" % r)) for r in (1, 2, 3)], [UNREACHABLE] * 3)
        self.assertEqual(len(proxy.since(mark, "/q")), 1)
        # The failure is kept for the back-off: a recalculation does not try again.
        mark = proxy.mark()
        self.doc.calculateAll()
        self.assertEqual(proxy.since(mark, "/q"), [])
        # TNVREFRESH() tries at once, and says that it failed.
        self.assertEqual(self.formula("E1", "=TNVREFRESH()"), UNREACHABLE)
        self.assertEqual(len(proxy.since(mark, "/q")), 1)
        self.cell("E1").setString("")

        proxy.down = False
        self.office.set_setting("RetrySeconds", 0.0)  # the back-off is over
        mark = proxy.mark()
        self.doc.calculateAll()
        self.assertEqual([result(self.cell("B%d" % r)) for r in (1, 2, 3)],
                         [prices["MSFT"], prices["IBM"], prices["AAPL"]])
        self.assertEqual(len(proxy.since(mark, "/q")), 1)
        self.assertRegex(self.formula("E1", "=TNVREFRESH()"), r"^Refreshed 3 symbols at \d\d:\d\d:\d\d$")


class LocaleTest(unittest.TestCase):
    def test_dates_and_abbreviated_counts_are_numbers_in_every_locale(self):
        fields = ["TradeDate", "MarketCap", "Volume"]
        row = dict(zip(fields, tnv_csv("quote", "MSFT", "--fields", ",".join(fields))[1][1:]))
        trade = as_cell(row["TradeDate"], "TradeDate")
        day = CALC_DAY_ZERO + datetime.timedelta(days=int(trade))
        history = tnv_csv("history", "MSFT", "2026-12-01", "2026-12-11")
        # A day as each locale writes it, and the month it reads there: the locale is in force.
        for locale, written, month in (("en-US", "12/11/2026", 12), ("en-GB", "12/11/2026", 11),
                                       ("de-DE", "12.11.2026", 11)):
            with self.subTest(locale=locale):
                office = Office(profile, office_env, office_log)
                office.set_configuration("/org.openoffice.Setup/L10N", "ooSetupSystemLocale", locale)
                office.stop()
                office = Office(profile, office_env, office_log)
                try:
                    sheet = office.new_sheet().Sheets.getByIndex(0)
                    cells = {
                        "A1": '=TNVQUOTE("MSFT";"TradeDate")',
                        "A2": "=YEAR(A1)*10000+MONTH(A1)*100+DAY(A1)",
                        "A3": '=TNVQUOTE("MSFT";"TradeDate")+1-A1',
                        "A4": '=TNVQUOTE("MSFT";"MarketCap")+TNVQUOTE("MSFT";"Volume")',
                        "A5": '=MONTH(DATEVALUE("%s"))' % written,
                        "A6": "=B2-B3",
                    }
                    sheet.getCellRangeByName("B1:H%d" % len(history)).setArrayFormula(
                        '=TNVHISTORY("MSFT";"2026-12-01";"2026-12-11")')
                    for name, formula in cells.items():
                        sheet.getCellRangeByName(name).setFormula(formula)
                    got = {name: result(sheet.getCellRangeByName(name)) for name in cells}
                    self.assertEqual(got, {
                        "A1": trade, "A2": day.year * 10000 + day.month * 100 + day.day, "A3": 1,
                        "A4": as_cell(row["MarketCap"], "MarketCap") + as_cell(row["Volume"], "Volume"),
                        "A5": month,
                        "A6": calc_day(history[1][0]) - calc_day(history[2][0]),
                    })
                finally:
                    office.set_configuration("/org.openoffice.Setup/L10N", "ooSetupSystemLocale", "")
                    office.stop()


class LibraryChoiceTest(unittest.TestCase):
    def test_a_setting_or_the_environment_names_another_build(self):
        other = os.path.join(work, "other-build", "libtarnavo3.so")
        os.makedirs(os.path.dirname(other), exist_ok=True)
        shutil.copy(LIBRARY, other)
        cases = [
            # TARNAVO3_LIBRARY, the Library setting, what =TNV(-1) shows
            (None, other, "3.0.0"),
            (None, "/nowhere/setting/libtarnavo3.so",
             "Tarnavo3 library not loaded: /nowhere/setting/libtarnavo3.so: "),
            ("/nowhere/env/libtarnavo3.so", other, "Tarnavo3 library not loaded: /nowhere/env/libtarnavo3.so: "),
        ]
        for variable, setting, shown in cases:
            with self.subTest(variable=variable, setting=setting):
                variables = dict(office_env)
                if variable:
                    variables["TARNAVO3_LIBRARY"] = variable
                office = Office(profile, variables, office_log)
                try:
                    office.set_setting("Library", setting)
                    cell = office.new_sheet().Sheets.getByIndex(0).getCellRangeByName("A1")
                    cell.setFormula("=TNV(-1)")
                    self.assertTrue(cell.getString().startswith(shown), cell.getString())
                finally:
                    office.set_setting("Library", "")
                    office.stop()


if __name__ == "__main__":
    unittest.main(verbosity=2)
