"""Finds the symbols that a document's TNVQUOTE formulas ask for, so that the first quote
cell computed refreshes them all at once.

Formulas are read as the document API gives them (English names, ";" between arguments,
e.g. =ORG.TARNAVO3.CALC.FUNCTIONS.TNVQUOTE($Sheet2.A1;"LastPrice")). A first argument that is
a text or a reference to one cell is understood; any other symbol is met when its cell is
computed."""
import re

from .quotes import symbol_text

FORMULA_CELLS = 16  # com.sun.star.sheet.CellFlags.FORMULA

_CALL = re.compile(r"(?<![\w])TNVQUOTE\s*\(\s*", re.IGNORECASE)
_TEXT = re.compile(r'"((?:[^"]|"")*)"\s*[;)]')
_REFERENCE = re.compile(r"(?:\$?(?:'((?:[^']|'')+)'|([^\s'.;()\"$]+))\.)?\$?([A-Za-z]{1,3})\$?(\d+)\s*[;)]")


def first_arguments(formula):
    """The first arguments of the TNVQUOTE calls of a formula: ("text", value) or
    ("cell", sheet name or None, "A1")."""
    found = []
    for call in _CALL.finditer(formula):
        rest = formula[call.end():]
        m = _TEXT.match(rest)
        if m:
            found.append(("text", m.group(1).replace('""', '"')))
            continue
        m = _REFERENCE.match(rest)
        if m:
            sheet = m.group(1).replace("''", "'") if m.group(1) else m.group(2)
            found.append(("cell", sheet, (m.group(3) + m.group(4)).upper()))
    return found


def _cell_text(cell):
    """The value of a cell as a symbol. Read through the cell's data array: a formula cell
    that the running recalculation has not reached yet is computed first (its display
    string would be the placeholder "...")."""
    return symbol_text(cell.getDataArray()[0][0])


def quote_symbols(document):
    """Every symbol the document's TNVQUOTE formulas name, in sheet order, as texts or
    as the values of the cells they refer to (computed ones too); [] when the document
    cannot be read."""
    symbols = []
    try:
        sheets = document.Sheets
        for i in range(sheets.getCount()):
            sheet = sheets.getByIndex(i)
            cells = sheet.queryContentCells(FORMULA_CELLS).getCells().createEnumeration()
            while cells.hasMoreElements():
                formula = cells.nextElement().getFormula()
                if "TNVQUOTE" not in formula.upper():
                    continue
                for argument in first_arguments(formula):
                    if argument[0] == "text":
                        symbols.append(argument[1].strip())
                        continue
                    try:
                        target = sheets.getByName(argument[1]) if argument[1] else sheet
                        symbols.append(_cell_text(target.getCellRangeByName(argument[2])))
                    except Exception:
                        continue  # a sheet renamed or gone: the cell is met when computed
    except Exception:
        pass  # a document that cannot be read: its symbols are met when their cells are computed
    return symbols
