"""Library texts as cell values, and Calc dates as days."""
import datetime
import re

_NUMBER = re.compile(r"[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\Z")
_DAY = re.compile(r"(\d{4})-?(\d{2})-?(\d{2})\Z")


def shown(text):
    """A value without the line end and the blanks that the library keeps around it."""
    return text.strip(" \r\n")


def cell_value(text):
    """A number where the text is a number, else the text."""
    text = shown(text)
    return float(text) if _NUMBER.match(text) else text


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
