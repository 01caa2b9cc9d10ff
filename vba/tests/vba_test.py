"""Tarnavo3.bas in a real Basic interpreter: LibreOffice Basic in VBA mode, headless.

The module's own text is loaded into a Calc document with its Windows part (the Declare of
TNVMain, the loading of the DLL and the clock) swapped for TnvDouble.bas, a Basic double that
answers from a table and counts calls; Tarnavo3Tests.bas is appended to the same module, so its
tests reach the module's state. The Basic tests run through the document's script provider,
then sheets of quote cells are recalculated and their values and refresh calls counted.

What LibreOffice Basic cannot run is the Windows part itself (#If conditional compilation,
Declare with PtrSafe and LongPtr, the DLL): its text is checked here for each Office width
against the DLLs' export lists.

Runs under Debian's /usr/bin/python3, which has the uno module."""
import datetime
import os
import re
import shutil
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
MODULE = os.path.join(ROOT, "vba", "Tarnavo3.bas")
sys.path.insert(0, os.path.join(ROOT, "calc", "tests"))
sys.path.insert(0, os.path.join(ROOT, "calc", "pythonpath"))

WINDOWS_BEGIN = re.compile(r"^' ==== Windows part")
WINDOWS_END = re.compile(r"^' ==== end of the Windows part")
UNREACHABLE = "Server unreachable. Check Internet connection."
CALC_DAY_ZERO = datetime.date(1899, 12, 30)


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def split_module(text):
    """The module's lines before, inside and after its Windows part."""
    lines = text.splitlines()
    begin = next(i for i, line in enumerate(lines) if WINDOWS_BEGIN.match(line))
    end = next(i for i, line in enumerate(lines) if WINDOWS_END.match(line))
    return lines[:begin], lines[begin:end + 1], lines[end + 1:]


def basic_source():
    """The module as LibreOffice Basic runs it: VBA mode, no Attribute line, the double in
    place of the Windows part, the tests after it."""
    before, _, after = split_module(read(MODULE))
    before = [line for line in before if not line.startswith("Attribute ")]
    double = read(os.path.join(HERE, "TnvDouble.bas")).splitlines()
    tests = read(os.path.join(HERE, "Tarnavo3Tests.bas")).splitlines()
    return "\n".join(["Option VBASupport 1"] + before + double + after + tests) + "\n"


def joined_lines(lines):
    """Lines with their " _" continuations joined."""
    out, pending = [], ""
    for line in lines:
        if line.rstrip().endswith(" _"):
            pending += line.strip()[:-2] + " "
        else:
            out.append(pending + line.strip())
            pending = ""
    return out


def compiled(lines, constants):
    """The lines that VBA compiles under the given #If constants."""
    active, stack = [], []  # stack of (branch taken, whole #If active)
    for line in joined_lines(lines):
        m = re.match(r"#If\s+(\w+)\s+Then$", line, re.IGNORECASE)
        if m:
            outer = all(s[0] for s in stack)
            stack.append([constants[m.group(1)], outer])
        elif re.match(r"#Else$", line, re.IGNORECASE):
            stack[-1][0] = not stack[-1][0]
        elif re.match(r"#End If$", line, re.IGNORECASE):
            stack.pop()
        elif all(s[0] for s in stack):
            active.append(line)
    assert not stack, "unbalanced #If"
    return active


def def_exports(name):
    """The export names of a DLL's .def file."""
    names = []
    for line in read(os.path.join(ROOT, "src", "api", name)).splitlines()[2:]:
        if line.strip():
            names.append(line.split("=")[0].strip())
    return names


DECLARE = re.compile(r'Private Declare (PtrSafe )?Function (\w+) Lib "([^"]+)"(?: Alias "([^"]+)")? \((.*)\) As (\w+)$')


class WindowsPart(unittest.TestCase):
    """The Declare that each Office width compiles: VBA7 64-bit, VBA7 32-bit, VBA6 (32-bit)."""

    WIDTHS = (
        ({"VBA7": True, "Win64": True}, "Tarnavo3_x64.dll", "Tarnavo3_x64.def", True, "LongPtr"),
        ({"VBA7": True, "Win64": False}, "Tarnavo3.dll", "Tarnavo3.def", True, "LongPtr"),
        ({"VBA7": False, "Win64": False}, "Tarnavo3.dll", "Tarnavo3.def", False, "Long"),
    )

    def test_each_width_declares_the_dll_it_ships_with(self):
        _, windows, _ = split_module(read(MODULE))
        for constants, dll, def_file, ptr_safe, handle in self.WIDTHS:
            with self.subTest(constants=constants):
                lines = compiled(windows, constants)
                declares = {m.group(2): m for m in map(DECLARE.match, lines) if m}
                self.assertEqual(set(declares), {"TNVMain", "LoadLibraryA"})
                entry = declares["TNVMain"]
                self.assertEqual(bool(entry.group(1)), ptr_safe)
                self.assertEqual(entry.group(3), dll)
                self.assertIn(entry.group(4) or "TNVMain", def_exports(def_file))
                self.assertEqual(entry.group(5),
                                 "ByVal FunctionNumber As Long, ByVal Argument As String, ByRef Buffer As Byte")
                self.assertEqual(entry.group(6), "Long")
                loader = declares["LoadLibraryA"]
                self.assertEqual((bool(loader.group(1)), loader.group(3), loader.group(6)),
                                 (ptr_safe, "kernel32", handle))
                self.assertIn('Private Const DLL_FILE As String = "%s"' % dll, lines)

    def test_the_double_stands_in_for_the_same_functions(self):
        _, windows, _ = split_module(read(MODULE))
        double = read(os.path.join(HERE, "TnvDouble.bas")).splitlines()

        def signatures(lines):
            return sorted(line for line in lines if re.match(r"Private Function (TnvCall|NowSeconds)\(", line))
        self.assertEqual(signatures(windows), signatures(double))
        self.assertEqual(len(signatures(windows)), 2)


office = doc = profile = log = None


def setUpModule():
    global office, doc, profile, log
    import uno  # noqa: F401  (makes the com.sun.star modules importable)
    from com.sun.star.beans import PropertyValue
    from office import Office
    profile = tempfile.mkdtemp(prefix="tnv-vba.")
    log = open(os.path.join(profile, "office.log"), "w+")
    office = Office(os.path.join(profile, "user"), dict(os.environ, TARNAVO3_REFRESH_SECONDS=""), log)
    # A new document whose macros run without asking, as a trusted workbook's do.
    doc = office.desktop.loadComponentFromURL(
        "private:factory/scalc", "_blank", 0,
        (PropertyValue(Name="Hidden", Value=True), PropertyValue(Name="MacroExecutionMode", Value=4)))
    libraries = doc.BasicLibraries
    libraries.VBACompatibilityMode = True
    if not libraries.hasByName("Standard"):
        libraries.createLibrary("Standard")
    libraries.getByName("Standard").insertByName("Tarnavo3", basic_source())


def tearDownModule():
    if office:
        office.stop()
    if log:
        log.seek(0)
        sys.stderr.writelines(line for line in log if "javaldx" not in line)
        log.close()
    if profile:
        shutil.rmtree(profile, ignore_errors=True)


def basic(name, *arguments):
    script = doc.getScriptProvider().getScript(
        "vnd.sun.star.script:Standard.Tarnavo3.%s?language=Basic&location=document" % name)
    return script.invoke(arguments, (), ())[0]


class BasicTests(unittest.TestCase):
    """The test functions of Tarnavo3Tests.bas, each in the real interpreter."""

    def test_basic(self):
        names = re.findall(r"^Public Function (Test\w+)\(", read(os.path.join(HERE, "Tarnavo3Tests.bas")), re.M)
        self.assertTrue(names)
        for name in names:
            with self.subTest(name):
                failures = basic(name)
                if failures:
                    self.fail("\n" + failures)

    def test_field_names_and_numbers_as_calc_has_them(self):
        from tarnavo3calc import fields
        for name, number in fields.FIELDS:
            with self.subTest(name):
                self.assertEqual(basic("FieldOf", name.upper()), number)
                self.assertEqual(basic("FieldOf", float(number)), number)
        for bad in ("", "Symbol", "1", "43", 43.0, 1.0):
            self.assertEqual(basic("FieldOf", bad), 0, bad)


def serial(day):
    return float((day - CALC_DAY_ZERO).days)


class Sheets(unittest.TestCase):
    """Cells computed by Calc: 200 quote cells over 100 symbols on two sheets, by reference
    (also to the other sheet) and by text."""

    def setUp(self):
        self.sheets = doc.Sheets
        while self.sheets.getCount() > 1:
            self.sheets.removeByName(self.sheets.getByIndex(1).Name)
        first = self.sheets.getByIndex(0)
        first.getCellRangeByName("A1:Z300").clearContents(1023)
        doc.enableAutomaticCalculation(False)
        self.sheets.insertNewByName("Other Sheet", 1)

    def tearDown(self):
        doc.enableAutomaticCalculation(True)

    def symbol(self, n):
        return "S%03d" % n

    def test_a_sheet_of_quotes_costs_one_refresh(self):
        first, other = self.sheets.getByIndex(0), self.sheets.getByName("Other Sheet")
        for n in range(1, 101):
            first.getCellByPosition(0, n - 1).setString(self.symbol(n))
            first.getCellByPosition(1, n - 1).setFormula("=TNVQUOTE(A%d;\"LastPrice\")" % n)
            if n <= 50:
                other.getCellByPosition(0, n - 1).setFormula("=TNVQUOTE($Sheet1.A%d;\"Name\")" % n)
            else:
                other.getCellByPosition(0, n - 1).setFormula("=TNVQUOTE(\"%s\";7)" % self.symbol(n))
        basic("ResetAll")
        doc.calculateAll()
        self.assertEqual((basic("DoubleRefreshes"), basic("DoubleBatches")), (1, 4))
        for n in (1, 30, 31, 100):
            self.assertEqual(first.getCellByPosition(1, n - 1).getValue(), n + 0.25)
        self.assertEqual(other.getCellByPosition(0, 0).getString(), "Stock 001")
        self.assertEqual(other.getCellByPosition(0, 99).getValue(), 100000.0)
        reads = basic("DoubleFieldReads")

        doc.calculateAll()
        self.assertEqual(basic("DoubleRefreshes"), 1, "a second recalculation refreshes nothing")
        self.assertGreater(basic("DoubleFieldReads"), reads, "the cells were computed again")

        basic("DoubleAdvance", 60.0)
        doc.calculateAll()
        self.assertEqual((basic("DoubleRefreshes"), basic("DoubleBatches")), (2, 8))

        refresh = first.getCellRangeByName("D1")
        refresh.setFormula("=TNVREFRESH()")
        doc.calculateAll()
        self.assertEqual(basic("DoubleRefreshes"), 3, "TNVREFRESH asks once, the quote cells not")
        self.assertRegex(refresh.getString(), r"^Refreshed 100 symbols at \d\d:\d\d:\d\d$")
        self.assertEqual(basic("DoubleFaults"), "")

    def test_history_as_an_array_and_errors_as_texts(self):
        first = self.sheets.getByIndex(0)
        first.getCellRangeByName("A1:G4").setArrayFormula('=TNVHISTORY("MSFT";"2024-05-01";"2024-05-03")')
        first.getCellRangeByName("I1:I2").setArrayFormula('=TNVHISTORY("MSFT";"2024-05-03";"2024-05-01")')
        cells = {"K1": '=TNVQUOTE("BAD";2)', "K2": '=TNVQUOTE("";2)', "K3": '=TNVQUOTE("MSFT";"Price")',
                 "K4": '=TNVQUOTE("MSFT";"Name")', "K5": '=TNVQUOTE("MSFT";3)'}
        for name, formula in cells.items():
            first.getCellRangeByName(name).setFormula(formula)
        basic("ResetAll")
        doc.calculateAll()
        cell = first.getCellRangeByName
        self.assertEqual([cell(c + "1").getString() for c in "ABCDEFG"],
                         ["Date", "Open", "High", "Low", "Close", "Volume", "Adj Close"])
        self.assertEqual([cell("A%d" % r).getValue() for r in (2, 3, 4)],
                         [serial(datetime.date(2024, 5, d)) for d in (3, 2, 1)])
        self.assertEqual(cell("E2").getValue(), 406.66)
        self.assertEqual(cell("I1").getString(), "The start date is after the end date")
        self.assertEqual([cell("K%d" % r).getString() for r in range(1, 4)],
                         ['No quote for "BAD": unknown to every source (yahoo)', "No symbol given",
                          'Unknown field "Price": use a name such as LastPrice, or a number 2 to 42'])
        self.assertEqual(cell("K4").getString(), "Microsoft Corp")
        self.assertEqual(cell("K5").getValue(), -1.25)


if __name__ == "__main__":
    unittest.main(verbosity=2)
