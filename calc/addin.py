"""The Tarnavo3 Calc add-in: cell functions over the library's TNVMain.

Loaded by LibreOffice's Python loader, which puts the pythonpath folder beside this file on
sys.path. Every function answers a value or a text: a failure is a text that says what went
wrong, never an exception, so the cell shows the reason."""
import datetime
import functools
import os
import time

import unohelper
from com.sun.star.beans import PropertyValue
from org.tarnavo3.calc import XFunctions

from tarnavo3calc import cellvalues, fields, history, library, quotes, sheetscan

IMPLEMENTATION = "org.tarnavo3.calc.Functions"
SETTINGS_NODE = "/org.tarnavo3.calc.Settings/Functions"
ENV_INTERVAL = "TARNAVO3_REFRESH_SECONDS"
DEFAULT_INTERVAL = 60.0
MIN_INTERVAL = 1.0  # one hard recalculation of a sheet stays within one refresh
EXTENSION_FOLDER = os.path.dirname(os.path.abspath(__file__))
CALC_NULL_DATE = datetime.date(1899, 12, 30)


class _Process:
    """What lives as long as the office process: the library (its symbol table is
    process-wide), the symbols asked for and the times of the last refreshes."""

    def __init__(self, ctx):
        self.settings = _open_settings(ctx)
        self.error = None
        try:
            self.library = library.Library(
                library.choose_library_path(self.setting("Library", ""), os.path.join(EXTENSION_FOLDER, "lib")))
        except library.LibraryError as e:
            self.library = None
            self.error = "Tarnavo3 library not loaded: %s" % e
            return
        self.quotes = quotes.QuoteBook(self.library)
        self.histories = history.HistoryBook(self.library)

    def setting(self, name, default):
        try:
            value = self.settings.getByName(name) if self.settings else None
        except Exception:
            value = None
        return default if value is None else value

    def interval(self):
        text = os.environ.get(ENV_INTERVAL)
        try:
            seconds = float(text) if text else float(self.setting("RefreshSeconds", DEFAULT_INTERVAL))
        except ValueError:
            seconds = DEFAULT_INTERVAL
        return max(seconds, MIN_INTERVAL)


def _open_settings(ctx):
    try:
        provider = ctx.ServiceManager.createInstanceWithContext(
            "com.sun.star.configuration.ConfigurationProvider", ctx)
        node = PropertyValue(Name="nodepath", Value=SETTINGS_NODE)
        return provider.createInstanceWithArguments("com.sun.star.configuration.ConfigurationAccess", (node,))
    except Exception:
        return None


_process = None


def _text(value):
    """A cell argument as text: a whole number without its decimals, nothing as empty."""
    if value is None:
        return ""
    if isinstance(value, float):
        return str(int(value)) if value.is_integer() else repr(value)
    return str(value)


def _null_date(document):
    try:
        d = document.NullDate
        return datetime.date(d.Year, d.Month, d.Day)
    except Exception:
        return CALC_NULL_DATE


def _answers_text_on_failure(method):
    """A failure the functions do not foresee still shows in the cell as a text."""
    @functools.wraps(method)
    def call(*args):
        try:
            return method(*args)
        except Exception as e:
            text = "Tarnavo3 add-in failed: %s: %s" % (type(e).__name__, e)
            return ((text,),) if method.__name__ == "tnvHistory" else text
    return call


class Functions(unohelper.Base, XFunctions):
    def __init__(self, ctx):
        self.ctx = ctx

    def _process(self):
        global _process
        if _process is None:
            _process = _Process(self.ctx)
        return _process

    @_answers_text_on_failure
    def tnv(self, number, argument):
        p = self._process()
        if p.error:
            return p.error
        return p.library.call(number, _text(argument))[0]

    @_answers_text_on_failure
    def tnvQuote(self, document, symbol, field):
        symbol = _text(symbol).strip()
        problem = quotes.symbol_problem(symbol)
        if problem:
            return problem
        number = fields.field_number(field)
        if number is None:
            return 'Unknown field "%s": use a name such as LastPrice, or a number 2 to 42' % _text(field)
        p = self._process()
        if p.error:
            return p.error
        return p.quotes.quote(symbol, number, p.interval(), lambda: sheetscan.quote_symbols(document))

    @_answers_text_on_failure
    def tnvHistory(self, document, symbol, start, end):
        symbol = _text(symbol).strip()
        problem = quotes.symbol_problem(symbol)
        if problem:
            return ((problem,),)
        null_date = _null_date(document)
        first, last = cellvalues.day_of(start, null_date), cellvalues.day_of(end, null_date)
        for value, day in ((start, first), (end, last)):
            if day is None:
                return (('Bad date "%s": use a date, or a text YYYY-MM-DD' % _text(value),),)
        if first > last:
            return (("The start date is after the end date",),)
        p = self._process()
        if p.error:
            return ((p.error,),)
        try:
            rows = p.histories.table(symbol, first, last, null_date, p.interval())
        except history.HistoryError as e:
            return ((str(e),),)
        return tuple(tuple(row) for row in rows)

    @_answers_text_on_failure
    def tnvRefresh(self, document):
        p = self._process()
        if p.error:
            return p.error
        count = p.quotes.refresh(sheetscan.quote_symbols(document))
        p.histories.last_clean = None
        if count and not p.quotes.any_quote() and p.library.last_message() == library.UNREACHABLE:
            return library.UNREACHABLE
        return "Refreshed %d symbols at %s" % (count, time.strftime("%H:%M:%S"))


g_ImplementationHelper = unohelper.ImplementationHelper()
g_ImplementationHelper.addImplementation(Functions, IMPLEMENTATION, (IMPLEMENTATION, "com.sun.star.sheet.AddIn"))
