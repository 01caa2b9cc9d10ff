#!/usr/bin/env python3
"""Writes the SYNTHETIC sample data that `tnv serve` answers from.

Every number here is invented by a seeded random walk: the ticker symbols and company names
are only labels, and nothing in these files is a real price, volume or fundamental figure.

    python3 scripts/gen_sample_data.py [--out data] [--seed 16240]

Output: OUT/quotes.csv (one row per symbol) and OUT/history/SYMBOL.csv (one row per trading
day, oldest first, weekdays only). Running it again with the same seed gives the same files.
"""
import argparse
import datetime
import math
import os
import random

# Symbol, name (at most 19 characters), exchange, currency, start price.
SYMBOLS = [
    ("AAPL", "Apple Inc.", "NasdaqNM", "USD", 185.0),
    ("MSFT", "Microsoft Corp.", "NasdaqNM", "USD", 370.0),
    ("IBM", "IBM Corp.", "NYSE", "USD", 160.0),
    ("GOOG", "Alphabet Inc.", "NasdaqNM", "USD", 140.0),
    ("AMZN", "Amazon.com, Inc.", "NasdaqNM", "USD", 150.0),
    ("META", "Meta Platforms", "NasdaqNM", "USD", 350.0),
    ("NVDA", "NVIDIA Corp.", "NasdaqNM", "USD", 48.0),
    ("TSLA", "Tesla, Inc.", "NasdaqNM", "USD", 245.0),
    ("ORCL", "Oracle Corp.", "NYSE", "USD", 105.0),
    ("INTC", "Intel Corp.", "NasdaqNM", "USD", 50.0),
    ("CSCO", "Cisco Systems", "NasdaqNM", "USD", 50.0),
    ("ADBE", "Adobe Inc.", "NasdaqNM", "USD", 590.0),
    ("CRM", "Salesforce", "NYSE", "USD", 260.0),
    ("AMD", "AMD Inc.", "NasdaqNM", "USD", 140.0),
    ("QCOM", "Qualcomm Inc.", "NasdaqNM", "USD", 145.0),
    ("TXN", "Texas Instr.", "NasdaqNM", "USD", 170.0),
    ("JPM", "JPMorgan Chase", "NYSE", "USD", 170.0),
    ("BAC", "Bank of America", "NYSE", "USD", 33.0),
    ("WFC", "Wells Fargo", "NYSE", "USD", 49.0),
    ("GS", "Goldman Sachs", "NYSE", "USD", 385.0),
    ("MS", "Morgan Stanley", "NYSE", "USD", 93.0),
    ("C", "Citigroup Inc.", "NYSE", "USD", 51.0),
    ("V", "Visa Inc.", "NYSE", "USD", 260.0),
    ("MA", "Mastercard Inc.", "NYSE", "USD", 426.0),
    ("AXP", "AmEx Co.", "NYSE", "USD", 187.0),
    ("KO", "Coca-Cola Co.", "NYSE", "USD", 59.0),
    ("PEP", "PepsiCo, Inc.", "NasdaqNM", "USD", 170.0),
    ("MCD", "McDonald's Corp.", "NYSE", "USD", 296.0),
    ("WMT", "Walmart Inc.", "NYSE", "USD", 52.0),
    ("COST", "Costco", "NasdaqNM", "USD", 660.0),
    ("HD", "Home Depot, Inc.", "NYSE", "USD", 346.0),
    ("NKE", "Nike, Inc.", "NYSE", "USD", 108.0),
    ("DIS", "Walt Disney Co.", "NYSE", "USD", 90.0),
    ("NFLX", "Netflix, Inc.", "NasdaqNM", "USD", 486.0),
    ("PG", "Procter & Gamble", "NYSE", "USD", 146.0),
    ("JNJ", "J&J", "NYSE", "USD", 156.0),
    ("PFE", "Pfizer Inc.", "NYSE", "USD", 29.0),
    ("MRK", "Merck & Co.", "NYSE", "USD", 109.0),
    ("ABBV", "AbbVie Inc.", "NYSE", "USD", 155.0),
    ("UNH", "UnitedHealth", "NYSE", "USD", 526.0),
    ("XOM", "Exxon Mobil", "NYSE", "USD", 100.0),
    ("CVX", "Chevron Corp.", "NYSE", "USD", 149.0),
    ("BA", "Boeing Co.", "NYSE", "USD", 260.0),
    ("CAT", "Caterpillar Inc.", "NYSE", "USD", 295.0),
    ("GE", "GE Aerospace", "NYSE", "USD", 127.0),
    ("MMM", "3M Co.", "NYSE", "USD", 109.0),
    ("HON", "Honeywell Intl", "NasdaqNM", "USD", 209.0),
    ("T", "AT&T Inc.", "NYSE", "USD", 16.8),
    ("VZ", "Verizon Comms", "NYSE", "USD", 37.7),
    ("SAP.DE", "SAP SE", "GER", "EUR", 140.0),
    ("NESN.SW", "Nestle S.A.", "VTX", "CHF", 98.0),
    ("SHEL.L", "Shell plc", "LSE", "GBp", 2580.0),
]

FIRST_DAY = datetime.date(2024, 1, 2)
LAST_DAY = datetime.date(2026, 12, 11)

QUOTES_HEADER = ("Symbol,Name,Exchange,Currency,Shares,FloatShares,EPS,EpsCurrentYear,"
                 "EpsNextYear,EpsNextQuarter,Dividend,DividendPayDate,ExDividendDate,Ebitda,"
                 "Sales,BookValue,PegRatio,TargetPrice")
HISTORY_HEADER = "Date,Open,High,Low,Close,Volume,Adj Close"


def trading_days():
    day = FIRST_DAY
    while day <= LAST_DAY:
        if day.weekday() < 5:
            yield day
        day += datetime.timedelta(days=1)


def csv_text(value):
    text = str(value)
    if any(c in text for c in ',"\n'):
        return '"' + text.replace('"', '""') + '"'
    return text


def write_history(path, rng, start):
    price = start
    drift = rng.uniform(-0.0002, 0.0006)
    vol = rng.uniform(0.010, 0.025)
    base_volume = rng.randint(2, 60) * 1_000_000 if start < 1000 else rng.randint(1, 9) * 1_000_000
    rows = []
    for day in trading_days():
        open_ = price * (1 + rng.gauss(0, vol / 3))
        close = max(1.0, open_ * (1 + rng.gauss(drift, vol)))
        high = max(open_, close) * (1 + abs(rng.gauss(0, vol / 2)))
        low = min(open_, close) * (1 - abs(rng.gauss(0, vol / 2)))
        volume = int(base_volume * math.exp(rng.gauss(0, 0.35)))
        rows.append((day.isoformat(), open_, high, low, close, volume))
        price = close
    with open(path, "w", newline="") as f:
        f.write(HISTORY_HEADER + "\n")
        for d, o, h, lo, c, v in rows:
            f.write(f"{d},{o:.2f},{h:.2f},{lo:.2f},{c:.2f},{v},{c:.2f}\n")
    return price


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "..", "data"))
    parser.add_argument("--seed", type=int, default=16240)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    os.makedirs(os.path.join(args.out, "history"), exist_ok=True)
    lines = [QUOTES_HEADER]
    for symbol, name, exchange, currency, start in SYMBOLS:
        last = write_history(os.path.join(args.out, "history", symbol + ".csv"), rng, start)
        shares = rng.randint(200, 15000) * 1_000_000
        float_shares = int(shares * rng.uniform(0.80, 0.99))
        eps = round(last / rng.uniform(12, 45), 2)
        eps_cy = round(eps * rng.uniform(1.0, 1.15), 2)
        eps_ny = round(eps_cy * rng.uniform(1.0, 1.2), 2)
        eps_nq = round(eps_cy / 4 * rng.uniform(0.9, 1.1), 2)
        if rng.random() < 0.75:
            dividend = round(last * rng.uniform(0.005, 0.04), 2)
            ex_date = LAST_DAY - datetime.timedelta(days=rng.randint(5, 80))
            pay_date = ex_date + datetime.timedelta(days=rng.randint(10, 30))
            dividend_fields = [f"{dividend:.2f}", pay_date.isoformat(), ex_date.isoformat()]
        else:
            dividend_fields = ["0.00", "", ""]
        sales = int(shares * last / rng.uniform(1.5, 12))
        ebitda = int(sales * rng.uniform(0.1, 0.45))
        book = round(last / rng.uniform(1.2, 15), 2)
        peg = round(rng.uniform(0.5, 3.5), 2)
        target = round(last * rng.uniform(0.9, 1.3), 2)
        row = [symbol, name, exchange, currency, shares, float_shares, f"{eps:.2f}",
               f"{eps_cy:.2f}", f"{eps_ny:.2f}", f"{eps_nq:.2f}", *dividend_fields, ebitda, sales,
               f"{book:.2f}", f"{peg:.2f}", f"{target:.2f}"]
        lines.append(",".join(csv_text(v) for v in row))
    with open(os.path.join(args.out, "quotes.csv"), "w", newline="") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
