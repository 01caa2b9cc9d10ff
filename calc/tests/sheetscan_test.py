"""The symbols that the add-in reads out of TNVQUOTE formulas, as the document API gives them."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pythonpath"))
from tarnavo3calc.sheetscan import first_arguments  # noqa: E402

PREFIX = "ORG.TARNAVO3.CALC.FUNCTIONS."


class FirstArgumentsTest(unittest.TestCase):
    def test_texts_and_references(self):
        cases = [
            ('=%sTNVQUOTE("MSFT";"LastPrice")' % PREFIX, [("text", "MSFT")]),
            ('=%sTNVQUOTE( "SAP.DE" ; 2)' % PREFIX, [("text", "SAP.DE")]),
            ('=%sTNVQUOTE("A""B";2)' % PREFIX, [("text", 'A"B')]),
            ("=%sTNVQUOTE(a12;2)" % PREFIX, [("cell", None, "A12")]),
            ("=%sTNVQUOTE($B$3;$C$1)" % PREFIX, [("cell", None, "B3")]),
            ("=%sTNVQUOTE($Sheet2.AB7;2)" % PREFIX, [("cell", "Sheet2", "AB7")]),
            ("=%sTNVQUOTE($'My ''Sheet'.C2;2)" % PREFIX, [("cell", "My 'Sheet", "C2")]),
            # several calls in one formula, the names as typed
            ('=tnvquote("IBM";2)+%sTNVQUOTE(D4;3)' % PREFIX, [("text", "IBM"), ("cell", None, "D4")]),
            # first arguments that name no single text or cell: met when computed
            ("=%sTNVQUOTE(A1:A3;2)" % PREFIX, []),
            ('=%sTNVQUOTE(UPPER("msft");2)' % PREFIX, []),
            ('=%sTNVHISTORY("MSFT";"2026-12-01";"2026-12-11")' % PREFIX, []),
            ('="MYTNVQUOTE(""X"";2)"', []),
        ]
        for formula, expected in cases:
            with self.subTest(formula=formula):
                self.assertEqual(first_arguments(formula), expected)


if __name__ == "__main__":
    unittest.main()
