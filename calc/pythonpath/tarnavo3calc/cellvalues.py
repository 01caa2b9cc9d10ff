"""Library texts as cell values, and Calc dates as days."""
import datetime
import decimal
import re

from . import fields

_NUMBER = re.compile(r"[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\Z")
_DAY = re.compile(r"(\d{4})-?(\d{2})-?(\d{2})\Z")
_US_DAY = re.compile(r"(\d{1,2})/(\d{1,2})/(\d{4})\Z")
_MONTH_DAY = re.compile(r"([A-Za-z]{3})[a-z]*\.? +(\d{1,2})(?:,? +(\d{4}))?\Z")
_MONTHS = ("jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec")
_ABBREVIATED = re.compile(r"([+-]?(?:\d+\.?\d*|\.\d+))([KMBT])\Z")
_SCALES = {"K": 10 ** 3, "M": 10 ** 6, "B": 10 ** 9, "T": 10 ** 12}


def shown(text):
    """A value without the line end and the blanks that the library keeps around it."""
    return text.strip(" \r\n")


def cell_value(text):
    """A number where the text is a number, else the text."""
    text = shown(text)
    return float(text) if _NUMBER.match(text) else text


def _day(year, month, day):
    try:
        return datetime.date(year, month, day)
    except ValueError:
        return None


def field_value(number, text, null_date):
    """The cell value of quote field `number`: a date field as a Calc date when its text
    names a day with its year (12/11/2026, Dec 14 2026), an abbreviated count as the
    number it stands for (6.88T is 6880000000000), else as cell_value."""
    text = shown(text)
    day = None
    if number in fields.DATE_FIELDS:
        m = _US_DAY.match(text)
        if m:
            day = _day(int(m.group(3)), int(m.group(1)), int(m.group(2)))
        m = _MONTH_DAY.match(text)
        if m and m.group(3) and m.group(1).lower() in _MONTHS:
            day = _day(int(m.group(3)), _MONTHS.index(m.group(1).lower()) + 1, int(m.group(2)))
    if day is not None:
        return serial(day, null_date)
    if number in fields.ABBREVIATED_FIELDS:
        m = _ABBREVIATED.match(text)
        if m:
            return float(decimal.Decimal(m.group(1)) * _SCALES[m.group(2)])
    return cell_value(text)


def parse_day(text):
    """YYYY-MM-DD or YYYYMMDD as a date; None when it is no such day."""
    m = _DAY.match(text.strip())
    if not m:
        return None
    try:
        return datetime.date(int(m.group(1)), int(m.group(2)), int(m.group(3)))
    except ValueError:
        return None


def day_of(value, null_date):
    """A cell argument as a day: a Calc date (days after the document's null date) or a
    text YYYY-MM-DD; None when it is neither."""
    if isinstance(value, float):
        try:
            day = null_date + datetime.timedelta(days=int(value // 1))
        except OverflowError:
            return None
        return day if 1000 <= day.year <= 9999 else None
    if isinstance(value, str):
        return parse_day(value)
    return None


def serial(day, null_date):
    """A day as a Calc date number."""
    return float((day - null_date).days)
