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

from tarnavo3calc import cellvalues, fields, history, library, quotes, serverpages, sheetscan

IMPLEMENTATION = "org.tarnavo3.calc.Functions"
SETTINGS_NODE = "/org.tarnavo3.calc.Settings/Functions"
ENV_INTERVAL = "TARNAVO3_REFRESH_SECONDS"
DEFAULT_INTERVAL = 60.0
MIN_INTERVAL = 1.0  # one hard recalculation of a sheet stays within one refresh
ENV_RETRY = "TARNAVO3_RETRY_SECONDS"
DEFAULT_RETRY = 5.0  # after a failed refresh, the next recalculation tries again this soon
EXTENSION_FOLDER = os.path.dirname(os.path.abspath(__file__))
CALC_NULL_DATE = datetime.date(1899, 12, 30)


class _Process:
    """What lives as long as the office process: the library (its symbol table is
    process-wide), the symbols each open document asks for, the outcome and time of the last
    refresh and the history tables fetched."""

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
        self.pages = serverpages.ServerPages(self.library)
        self.quotes = quotes.QuoteBook(self.library, pages=self.pages)
        self.histories = history.HistoryBook(self.library)

    def setting(self, name, default):
        try:
            value = self.settings.getByName(name) if self.settings else None
        except Exception:
            value = None
        return default if value is None else value

    def _seconds(self, variable, name, default):
        text = os.environ.get(variable)
        try:
            return float(text) if text else float(self.setting(name, default))
        except ValueError:
            return default

    def interval(self):
        return max(self._seconds(ENV_INTERVAL, "RefreshSeconds", DEFAULT_INTERVAL), MIN_INTERVAL)

    def retry(self):
        """The back-off after a failed refresh: at most the interval."""
        return min(max(self._seconds(ENV_RETRY, "RetrySeconds", DEFAULT_RETRY), 0.0), self.interval())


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


def _empty(value):
    """Nothing given: a left-out argument, an empty text, or an empty cell (which a cell
    function receives as 0)."""
    return value is None or (isinstance(value, float) and value == 0) or \
        (isinstance(value, str) and not value.strip())


def _document_key(document):
    """What tells one open document from another for as long as it is open."""
    try:
        return document.getPropertyValue("RuntimeUID")
    except Exception:
        return ""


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


def status_value(state, item):
    """One item of a symbol's state as a cell value (the age in seconds, stale as 1 or 0), or
    without an item the whole state as one line: "yahoo, 12 s old", "yahoo, 75 s old, stale:
    yahoo: HTTP 429", "No value: not in the data folder"."""
    if item == "age":
        return state["age"] if state["age"] is not None else ""
    if item == "stale":
        return 1.0 if state["stale"] else 0.0
    if item:
        return state[item]
    if state["age"] is None:
        return "No value: %s" % state["error"]
    line = "%s, %d s old%s" % (state["source"], state["age"], ", stale" if state["stale"] else "")
    return line + (": " + state["error"] if state["error"] else "")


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

    def _open_documents(self):
        """The keys of the documents open in the office; None when they cannot be listed
        (then the symbols of closed documents stay asked for)."""
        try:
            desktop = self.ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", self.ctx)
            keys = []
            components = desktop.getComponents().createEnumeration()
            while components.hasMoreElements():
                keys.append(_document_key(components.nextElement()))
            return keys
        except Exception:
            return None

    @_answers_text_on_failure
    def tnvQuote(self, document, symbol, field):
        symbol = quotes.symbol_text(symbol)
        problem = quotes.symbol_problem(symbol)
        if problem:
            return problem
        if _empty(field):
            return "No field given"
        number = fields.field_number(field)
        if number is None:
            return 'Unknown field "%s": use a name such as LastPrice, or a number 2 to 42' % _text(field)
        p = self._process()
        if p.error:
            return p.error
        text, error = p.quotes.quote(_document_key(document), symbol, number, p.interval(), p.retry(),
                                     lambda: sheetscan.quote_symbols(document), self._open_documents)
        return error if error else cellvalues.field_value(number, text, _null_date(document))

    @_answers_text_on_failure
    def tnvStatus(self, symbol, item):
        symbol = quotes.symbol_text(symbol)
        problem = quotes.symbol_problem(symbol)
        if problem:
            return problem
        name = "" if _empty(item) else _text(item).strip().lower()
        if name and name not in serverpages.STATUS_ITEMS:
            return 'Unknown status item "%s": use source, age, stale or error' % _text(item)
        p = self._process()
        if p.error:
            return p.error
        try:
            state = p.pages.status(symbol, p.interval(), p.retry())
        except serverpages.PageFailure as e:
            return str(e)
        return status_value(state, name)

    @_answers_text_on_failure
    def tnvHistory(self, document, symbol, start, end):
        symbol = quotes.symbol_text(symbol)
        problem = quotes.symbol_problem(symbol)
        if problem:
            return ((problem,),)
        null_date = _null_date(document)
        first, last = cellvalues.day_of(start, null_date), cellvalues.day_of(end, null_date)
        for value, day, missing in ((start, first, "No start date"), (end, last, "No end date")):
            if _empty(value):
                return ((missing,),)
            if day is None:
                return (('Bad date "%s": use a date, or a text YYYY-MM-DD' % _text(value),),)
        if first > last:
            return (("The start date is after the end date",),)
        p = self._process()
        if p.error:
            return ((p.error,),)
        try:
            rows = p.histories.table(symbol, first, last, null_date, p.interval(), p.retry())
        except history.HistoryError as e:
            return ((str(e),),)
        return tuple(tuple(row) for row in rows)

    @_answers_text_on_failure
    def tnvRefresh(self, document):
        p = self._process()
        if p.error:
            return p.error
        count, failure = p.quotes.refresh(_document_key(document), sheetscan.quote_symbols(document),
                                          p.interval(), open_documents=self._open_documents())
        p.histories.forget()
        if failure:
            return failure
        return "Refreshed %d symbols at %s" % (count, time.strftime("%H:%M:%S"))


g_ImplementationHelper = unohelper.ImplementationHelper()
g_ImplementationHelper.addImplementation(Functions, IMPLEMENTATION, (IMPLEMENTATION, "com.sun.star.sheet.AddIn"))
