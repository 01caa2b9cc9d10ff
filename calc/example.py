"""Installs the Calc extension into a private profile and writes the example sheet with a
headless Calc (run by calc/example.sh, which serves the sample data).
   /usr/bin/python3 calc_example.py PROFILE EXTENSION.oxt OUTPUT.ods

The sheet is built with the functions' English names and computed by the add-in against the
running tnv serve, so the stored file holds live values."""
import os
import sys

import uno
from com.sun.star.beans import PropertyValue

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "tests"))
from office import Office, install_extension  # noqa: E402

SYMBOLS = ["AAPL", "MSFT", "IBM", "GOOG", "NVDA", "JPM", "SAP.DE", "NESN.SW"]
QUOTE_FIELDS = ["Name", "LastPrice", "Change", "Open", "DayHigh", "DayLow", "Volume", "TradeDate", "TradeTime"]
HISTORY = ("MSFT", "DATE(2026;11;30)", "DATE(2026;12;11)")
HISTORY_DAYS = 10
PAGE_MARGIN = 400  # 1/100 mm
ODF_RECALC_ALWAYS = 0  # /org.openoffice.Office.Calc/Formula/Load/ODFRecalcMode


def prop(name, value):
    return PropertyValue(Name=name, Value=value)


def recalc_on_load(office):
    """In this private profile, Calc computes a stored sheet again when it opens it, so the
    picture shows what the add-in answers then, not the values stored in the file."""
    provider = office.ctx.ServiceManager.createInstanceWithContext(
        "com.sun.star.configuration.ConfigurationProvider", office.ctx)
    access = provider.createInstanceWithArguments(
        "com.sun.star.configuration.ConfigurationUpdateAccess",
        (prop("nodepath", "/org.openoffice.Office.Calc/Formula/Load"),))
    access.replaceByName("ODFRecalcMode", ODF_RECALC_ALWAYS)
    access.commitChanges()


def write(doc):
    # Every formula is in place before the first is computed, so one refresh serves them all.
    doc.enableAutomaticCalculation(False)
    sheet = doc.Sheets.getByIndex(0)
    sheet.Name = "Quotes"
    cell = sheet.getCellRangeByName
    formats = doc.NumberFormats
    locale = uno.createUnoStruct("com.sun.star.lang.Locale")

    def number_format(code):
        key = formats.queryKey(code, locale, False)
        return key if key != -1 else formats.addNew(code, locale)

    # Column A is computed first: TNVREFRESH() fetches every symbol of the sheet at once.
    cell("A1").setString("Tarnavo3 quotes (tnv serve --data data)")
    cell("A1").CharWeight = 150
    cell("A2").setFormula("=TNVREFRESH()")
    cell("E2").setString("Library")
    cell("F2").setFormula("=TNV(-1)")

    header = ["Symbol"] + QUOTE_FIELDS
    last = chr(ord("A") + len(header) - 1)
    cell("A4:%s4" % last).setDataArray((tuple(header),))
    cell("A4:%s4" % last).CharWeight = 150
    rows = len(SYMBOLS)
    cell("A5:A%d" % (4 + rows)).setDataArray(tuple((s,) for s in SYMBOLS))
    cell("B5:%s%d" % (last, 4 + rows)).setFormulaArray(tuple(
        tuple("=TNVQUOTE($A%d;%s$4)" % (r, chr(ord("B") + c)) for c in range(len(QUOTE_FIELDS)))
        for r in range(5, 5 + rows)))
    cell("C5:G%d" % (4 + rows)).NumberFormat = number_format("#,##0.00")
    cell("D5:D%d" % (4 + rows)).NumberFormat = number_format("+#,##0.00;-#,##0.00")
    cell("H5:H%d" % (4 + rows)).NumberFormat = number_format("#,##0")
    cell("I5:I%d" % (4 + rows)).NumberFormat = number_format("YYYY-MM-DD")  # TradeDate: a Calc date

    # A symbol that the service does not know: the cell says so.
    r = 6 + rows
    cell("A%d" % r).setString("NOPE")
    cell("B%d" % r).setFormula('=TNVQUOTE(A%d;"Name")' % r)

    r += 2
    symbol, start, end = HISTORY
    cell("A%d" % r).setString("%s, TNVHISTORY(\"%s\"; %s; %s) as an array formula" % (symbol, symbol, start, end))
    cell("A%d" % r).CharWeight = 150
    top = r + 1
    cell("A%d:G%d" % (top, top + HISTORY_DAYS)).setArrayFormula(
        '=TNVHISTORY("%s";%s;%s)' % (symbol, start, end))
    cell("A%d:G%d" % (top, top)).CharWeight = 150
    cell("A%d:A%d" % (top + 1, top + HISTORY_DAYS)).NumberFormat = number_format("YYYY-MM-DD")
    cell("B%d:E%d" % (top + 1, top + HISTORY_DAYS)).NumberFormat = number_format("#,##0.00")
    cell("F%d:F%d" % (top + 1, top + HISTORY_DAYS)).NumberFormat = number_format("#,##0")
    cell("G%d:G%d" % (top + 1, top + HISTORY_DAYS)).NumberFormat = number_format("#,##0.00")

    doc.enableAutomaticCalculation(True)
    doc.calculateAll()

    columns = sheet.Columns
    for i in range(len(header)):
        columns.getByIndex(i).OptimalWidth = True
    columns.getByIndex(0).Width = 2600  # the long texts in column A run over into B
    # The picture is the print range: the filled cells, with grid and headers, on one page
    # of their own size.
    area = cell("A1:%s%d" % (last, top + HISTORY_DAYS))
    sheet.setPrintAreas((area.RangeAddress,))
    page = doc.StyleFamilies.getByName("PageStyles").getByName(sheet.PageStyle)
    page.HeaderIsOn = page.FooterIsOn = False
    page.PrintGrid = page.PrintHeaders = True
    page.TopMargin = page.BottomMargin = page.LeftMargin = page.RightMargin = PAGE_MARGIN
    page.Width = area.Size.Width + 2 * PAGE_MARGIN + 1000  # and the row headers
    page.Height = area.Size.Height + 2 * PAGE_MARGIN + 600  # and the column headers
    page.ScaleToPages = 1


def main():
    profile, oxt, output = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    install_extension(profile, oxt)
    office = Office(profile, os.environ, None)
    try:
        recalc_on_load(office)
        doc = office.new_sheet()
        write(doc)
        doc.storeToURL(uno.systemPathToFileUrl(output), (prop("FilterName", "calc8"),))
    finally:
        office.stop()


if __name__ == "__main__":
    main()
