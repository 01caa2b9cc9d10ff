"""Quote fields by name or by function number, and what kind of value each holds."""

FIELDS = (
    ("LastPrice", 2), ("Change", 3), ("DayHigh", 4), ("DayLow", 5), ("Open", 6),
    ("Volume", 7), ("TradeTime", 8), ("TradeDate", 9), ("Ask", 10), ("AvgDailyVolume", 11),
    ("Bid", 12), ("MarketCap", 13), ("EarningsPerShare", 14), ("Name", 15),
    ("PriceEarnings", 16), ("PrevClose", 17), ("YearHigh", 18), ("YearLow", 19),
    ("ExtraO1", 20), ("ExtraS3", 21), ("Currency", 22), ("DividendPerShare", 23),
    ("DividendPayDate", 24), ("DividendYield", 25), ("ExDividendDate", 26), ("LocalH", 27),
    ("BidSize", 28), ("AskSize", 29), ("LocalN", 30), ("LocalO", 31), ("LocalP", 32),
    ("Ebitda", 33), ("LastTradeSize", 34), ("PriceSales", 35), ("PriceBook", 36),
    ("PegRatio", 37), ("PriceEpsCurrentYear", 38), ("PriceEpsNextYear", 39),
    ("TickerTrend", 40), ("TargetPrice1y", 41), ("Exchange", 42),
)
_BY_NAME = {name.lower(): number for name, number in FIELDS}
_NUMBERS = {number for _, number in FIELDS}

# Fields whose text is a date: TradeDate as 12/11/2026, the dividend dates as Dec 14 (with a
# year when the service gives one).
DATE_FIELDS = frozenset((9, 24, 26))
# Counts and amounts that the service may abbreviate: 6.88T, 2.81B, 12.3M, 1.5K.
ABBREVIATED_FIELDS = frozenset((7, 11, 13, 21, 28, 29, 33, 34))


def field_number(field):
    """The function number of a field given by name (any case) or number; None if unknown."""
    if isinstance(field, float):
        return int(field) if field.is_integer() and int(field) in _NUMBERS else None
    if isinstance(field, str):
        text = field.strip()
        if text.isdigit():
            return int(text) if int(text) in _NUMBERS else None
        return _BY_NAME.get(text.lower())
    return None
