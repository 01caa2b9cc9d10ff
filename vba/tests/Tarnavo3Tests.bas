' ==== Tests of the module, appended to it: every Test function answers "" or what failed ====
Private Failures As String

Private Sub Expect(ByVal what As String, ByVal got As Variant, ByVal want As Variant)
    Dim same As Boolean
    If IsArray(got) Or IsObject(got) Then
        same = False
    ElseIf IsNumber(got) And IsNumber(want) Then
        same = (got = want)
    ElseIf VarType(got) <> VarType(want) Then
        same = False
    Else
        same = (got = want)
    End If
    If Not same Then
        Failures = Failures & what & ": got " & Shown2(got) & ", want " & Shown2(want) & Chr$(10)
    End If
End Sub

Private Function IsNumber(ByVal v As Variant) As Boolean
    Select Case VarType(v)
        Case vbInteger, vbLong, vbSingle, vbDouble, vbCurrency, vbDecimal: IsNumber = True
    End Select
End Function

Private Function Shown2(ByVal v As Variant) As String
    If IsArray(v) Then
        Shown2 = "an array"
    ElseIf IsObject(v) Then
        Shown2 = "an object"
    Else
        Shown2 = TypeName(v) & " " & CStr(v)
    End If
End Function

Private Function Finish() As String
    If Len(DoubleFaults()) > 0 Then Failures = Failures & "double: " & DoubleFaults() & Chr$(10)
    Finish = Failures
    Failures = ""
End Function

' A new session: nothing asked, nothing refreshed, the DLL's table empty.
Public Sub ResetAll()
    Set Asked = Nothing
    Refreshed = False
    Cleaned = False
    Set Reasons = Nothing
    PagesCleaned = False
    DoubleReset
End Sub

Private Function Refreshes() As Long
    Refreshes = DoubleCalls(1)
End Function

Public Function TestQuoteValues() As String
    ResetAll
    Dim cases As Variant, c As Variant
    ' symbol, field, value
    cases = Array( _
        Array("MSFT", "LastPrice", 412.5), Array("MSFT", 2, 412.5), Array("MSFT", 2#, 412.5), _
        Array("MSFT", " 2 ", 412.5), Array(" MSFT" & vbTab, "lastprice", 412.5), _
        Array("MSFT", "Change", -1.25), Array("MSFT", 7, 21345678#), _
        Array("MSFT", "Name", "Microsoft Corp"), Array("MSFT", "TradeDate", "5/3/2024"), _
        Array("MSFT", "DividendYield", "0.73%"), Array("MSFT", "Exchange", "NasdaqNM"), _
        Array("MSFT", 42, "NasdaqNM"), Array("MSFT", "Ebitda", ""), Array("S007", "Volume", 7000#), _
        Array(7, "LastPrice", "No quote for ""7"""))
    For Each c In cases
        Expect "TNVQuote(" & CStr(c(0)) & ", " & CStr(c(1)) & ")", TNVQuote(c(0), c(1)), c(2)
    Next
    ' Excel passes a referenced cell as a Range
    ThisWorkbook.Worksheets(1).Range("Z1").Value = "MSFT"
    ThisWorkbook.Worksheets(1).Range("Z2").Value = "Name"
    Expect "TNVQuote(Range, Range)", TNVQuote(ThisWorkbook.Worksheets(1).Range("Z1"), ThisWorkbook.Worksheets(1).Range("Z2")), "Microsoft Corp"
    ThisWorkbook.Worksheets(1).Range("Z1:Z2").ClearContents
    TestQuoteValues = Finish()
End Function

Public Function TestQuoteErrors() As String
    ResetAll
    Dim cases As Variant, c As Variant
    cases = Array( _
        Array("", 2, "No symbol given"), Array("  ", 2, "No symbol given"), Array(Empty, 2, "No symbol given"), _
        Array("ABCDEFGHIJKL", 2, """ABCDEFGHIJKL"" is not a symbol of 1 to 11 characters"), _
        Array("MSFT,IBM", 2, """MSFT,IBM"" is not a symbol of 1 to 11 characters"), _
        Array("A B", 2, """A B"" is not a symbol of 1 to 11 characters"), _
        Array("MSFT", "Price", "Unknown field ""Price"": use a name such as LastPrice, or a number 2 to 42"), _
        Array("MSFT", 1, "Unknown field ""1"": use a name such as LastPrice, or a number 2 to 42"), _
        Array("MSFT", "43", "Unknown field ""43"": use a name such as LastPrice, or a number 2 to 42"), _
        Array("MSFT", 2.5, "Unknown field ""2.5"": use a name such as LastPrice, or a number 2 to 42"), _
        Array("MSFT", Empty, "Unknown field """": use a name such as LastPrice, or a number 2 to 42"), _
        Array("MSFT", True, "Unknown field ""TRUE"": use a name such as LastPrice, or a number 2 to 42"), _
        Array("BAD", "LastPrice", "No quote for ""BAD"": unknown to every source (yahoo)"), _
        Array("NOPE", 2, "No quote for ""NOPE"": yahoo: HTTP 429 (retrying in 14 s)"), _
        Array("msft", 2, "No quote for ""msft"""))
    For Each c In cases
        Expect "TNVQuote(" & TextOf(c(0)) & ", " & TextOf(c(1)) & ")", TNVQuote(c(0), c(1)), c(2)
    Next
    TestQuoteErrors = Finish()
End Function

' The quote server's reason for a symbol without a quote: read once per symbol and refresh, at
' the stored quote service's address or the built-in one.
Public Function TestReasons() As String
    Const NOPE_TEXT As String = "No quote for ""NOPE"": yahoo: HTTP 429 (retrying in 14 s)"
    ResetAll
    Expect "a quote needs no reason", TNVQuote("MSFT", 2), 412.5
    Expect "a symbol with escaped characters", TNVQuote("^BAD", 2), "No quote for ""^BAD"": not in the data folder"
    Expect "its page", DoubleLastPageUrl(), "http://127.0.0.1:16250/reason?s=%5EBAD"
    Expect "first cell", TNVQuote("NOPE", 2), NOPE_TEXT   ' a new symbol: a refresh first
    Expect "reason page", DoubleLastPageUrl(), "http://127.0.0.1:16250/reason?s=NOPE"
    Expect "pages read", DoubleCalls(1020), 2&
    Expect "page cache emptied after each refresh", DoubleCalls(-11), 2&
    Expect "another cell of the symbol", TNVQuote("NOPE", "Name"), NOPE_TEXT
    TNVQuote "^BAD", 7
    Expect "pages read within the refresh", DoubleCalls(1020), 3&
    TNVQuote "NOPE", 7
    TNVQuote "^BAD", 2
    Expect "pages read again within the refresh", DoubleCalls(1020), 3&
    Expect "page cache emptied within the refresh", DoubleCalls(-11), 2&
    DoubleAdvance 60
    Expect "after the next refresh", TNVQuote("NOPE", 2), NOPE_TEXT
    Expect "pages read after it", DoubleCalls(1020), 4&
    Expect "page cache emptied after it", DoubleCalls(-11), 3&
    ResetAll
    DoubleStoredUrl = False
    Expect "built-in address", TNVQuote("BAD", 2), "No quote for ""BAD"": unknown to every source (yahoo)"
    Expect "its page", DoubleLastPageUrl(), "http://127.0.0.1:16240/reason?s=BAD"
    TestReasons = Finish()
End Function

Public Function TestUnreachableAndMissingLibrary() As String
    Const UNREACHABLE_TEXT As String = "Server unreachable. Check Internet connection."
    Const MISSING As String = "Tarnavo3 library not loaded: File not found: Tarnavo3.dll"
    ResetAll
    DoubleOffline = True
    Expect "quote offline", TNVQuote("MSFT", 2), UNREACHABLE_TEXT
    Expect "refresh offline", TNVRefresh(), UNREACHABLE_TEXT
    Expect "history offline", TNVHistory("MSFT", "2024-05-01", "2024-05-03")(1, 1), "No history for ""MSFT"""
    ResetAll
    DoubleMissing = True
    Expect "quote without DLL", TNVQuote("MSFT", 2), MISSING
    Expect "refresh without DLL", TNVRefresh(), MISSING
    Dim h As Variant
    h = TNVHistory("MSFT", "2024-05-01", "2024-05-03")
    Expect "history without DLL: one cell", UBound(h, 1) * UBound(h, 2), 1&
    Expect "history without DLL", h(1, 1), MISSING
    TestUnreachableAndMissingLibrary = Finish()
End Function

Public Function TestRefreshOncePerInterval() As String
    ResetAll
    Expect "first quote", TNVQuote("MSFT", 2), 412.5
    Expect "refreshes after the first quote", Refreshes(), 1&
    Expect "symbols refreshed", DoubleLastList, "MSFT"
    TNVQuote "MSFT", "Name"
    Expect "refreshes after a second field", Refreshes(), 1&
    Expect "a new symbol", TNVQuote("S002", 2), 2.25
    Expect "refreshes after a new symbol", Refreshes(), 2&
    Expect "symbols refreshed then", DoubleLastList, "MSFT,S002"
    DoubleAdvance 59
    TNVQuote "MSFT", 2
    Expect "refreshes within the interval", Refreshes(), 2&
    DoubleAdvance 1
    TNVQuote "MSFT", 2
    Expect "refreshes once the interval is over", Refreshes(), 3&
    TNVQuote "S002", 2
    Expect "refreshes after that", Refreshes(), 3&
    Dim answer As String
    answer = TNVRefresh()
    Expect "TNVRefresh answer", answer Like "Refreshed 2 symbols at ##:##:##", True
    Expect "refreshes after TNVRefresh", Refreshes(), 4&
    Expect "symbols of TNVRefresh", DoubleLastList, "MSFT,S002"
    TNVQuote "msft", 2
    Expect "refreshes after the same symbol in lower case", Refreshes(), 5&
    Expect "symbols refreshed last", DoubleLastList, "MSFT,S002,msft"
    TestRefreshOncePerInterval = Finish()
End Function

Public Function TestHistory() As String
    ResetAll
    Dim h As Variant, header As Variant, c As Long
    h = TNVHistory("MSFT", DateSerial(2024, 5, 1), "2024-05-03")
    Expect "dates sent", DoubleLastDates, "2024050120240503"
    Expect "rows", UBound(h, 1) - LBound(h, 1) + 1, 4&
    Expect "columns", UBound(h, 2) - LBound(h, 2) + 1, 7&
    header = Array("Date", "Open", "High", "Low", "Close", "Volume", "Adj Close")
    For c = 0 To 6
        Expect "header " & c, h(1, c + 1), header(c)
    Next
    Expect "newest first", h(2, 1), DateSerial(2024, 5, 3)
    Expect "oldest last", h(4, 1), DateSerial(2024, 5, 1)
    Expect "a price", h(2, 5), 406.66
    Expect "a volume", h(4, 6), 28426100#
    Expect "cache cleaned once", DoubleCalls(-11), 1&
    ' a date as Excel passes a date cell's number, and as text without dashes
    h = TNVHistory("MSFT", CDbl(DateSerial(2024, 5, 2)), " 20240503 ")
    Expect "dates sent then", DoubleLastDates, "2024050220240503"
    Expect "cache not cleaned within the interval", DoubleCalls(-11), 1&
    DoubleAdvance 60
    h = TNVHistory("MSFT", "2024-05-01", "2024-05-03")
    Expect "cache cleaned after the interval", DoubleCalls(-11), 2&
    TNVRefresh
    h = TNVHistory("MSFT", "2024-05-01", "2024-05-03")
    Expect "cache cleaned after TNVRefresh", DoubleCalls(-11), 3&
    ' 300 days: the row travels as one byte, so a header and 254 days
    h = TNVHistory("LONG", "2019-01-01", "2021-01-01")
    Expect "rows of a long history", UBound(h, 1), 255&
    Expect "last row of a long history", h(255, 6), 254#
    TestHistory = Finish()
End Function

Public Function TestHistoryErrors() As String
    ResetAll
    Dim cases As Variant, c As Variant
    cases = Array( _
        Array("", "2024-05-01", "2024-05-03", "No symbol given"), _
        Array("MSFT", "2024-02-30", "2024-05-03", "Bad date ""2024-02-30"": use a date, or a text YYYY-MM-DD"), _
        Array("MSFT", "2024-05-01", "May 3", "Bad date ""May 3"": use a date, or a text YYYY-MM-DD"), _
        Array("MSFT", Empty, "2024-05-03", "Bad date """": use a date, or a text YYYY-MM-DD"), _
        Array("MSFT", "0999-12-31", "2024-05-03", "Bad date ""0999-12-31"": use a date, or a text YYYY-MM-DD"), _
        Array("MSFT", "2024-05-03", "2024-05-01", "The start date is after the end date"), _
        Array("ZZZ", "2024-05-01", "2024-05-03", "No history for ""ZZZ"""))
    Dim h As Variant
    For Each c In cases
        h = TNVHistory(c(0), c(1), c(2))
        Expect "TNVHistory(" & TextOf(c(0)) & ", " & TextOf(c(1)) & ", " & TextOf(c(2)) & ") cells", UBound(h, 1) * UBound(h, 2), 1&
        Expect "TNVHistory(" & TextOf(c(0)) & ", " & TextOf(c(1)) & ", " & TextOf(c(2)) & ")", h(1, 1), c(3)
    Next
    TestHistoryErrors = Finish()
End Function

Public Function TestCellValues() As String
    Dim cases As Variant, c As Variant
    cases = Array(Array("12", 12#), Array(" 1.5" & vbCr & vbLf, 1.5), Array("-.5", -0.5), Array("+3", 3#), _
        Array("1.", 1#), Array("1e3", 1000#), Array("2.5E-1", 0.25), Array("1,234", "1,234"), _
        Array("N/A", "N/A"), Array(".", "."), Array("", ""), Array("12abc", "12abc"), Array("1e", "1e"), _
        Array("&H10", "&H10"), Array("1 2", "1 2"), Array("--1", "--1"))
    For Each c In cases
        Expect "CellValue(" & c(0) & ")", CellValue(c(0)), c(1)
    Next
    TestCellValues = Finish()
End Function

' Formulas as Excel writes them, and the symbols the scan takes from them.
Public Function TestFormulaScan() As String
    Dim cases As Variant, c As Variant, got As String, a As Variant
    cases = Array( _
        Array("=TNVQuote(""MSFT"",""LastPrice"")", "text:MSFT"), _
        Array("=tnvquote( $B$7 , 2)", "cell::B7"), _
        Array("=TNVQuote('My Sheet'!A1,2)+TNVQuote(Sheet2!$C$3,""Name"")", "cell:My Sheet:A1 cell:Sheet2:C3"), _
        Array("=TNVQuote('It''s'!A1,2)", "cell:It's:A1"), _
        Array("=TNVQuote(""A""""B"",2)", "text:A""B"), _
        Array("=Tarnavo3.xlam!TNVQuote(""IBM"",2)", "text:IBM"), _
        Array("=MYTNVQUOTE(""X"",2)", ""), Array("=TNVQuote(A1:B2,2)", ""), _
        Array("=TNVQuote(TRIM(A1),2)", ""), Array("=TNVQuote(A1&""X"",2)", ""), _
        Array("=TNVQuote(""unclosed", ""), Array("=TNVQuote", ""), Array("=TNVQuote(ABCD1,2)", ""))
    For Each c In cases
        got = ""
        For Each a In FirstArguments(c(0))
            If a(0) = "text" Then got = got & " text:" & a(1) Else got = got & " cell:" & a(1) & ":" & a(2)
        Next
        Expect "scan of " & c(0), Mid$(got, 2), c(1)
    Next
    TestFormulaScan = Finish()
End Function

' The module's field number of a field given by name or number (for the comparison with Calc's).
Public Function FieldOf(ByVal field As Variant) As Long
    FieldOf = FieldNumber(field)
End Function
' ==== end of the tests ====
