Attribute VB_Name = "Tarnavo3"
' Tarnavo3 cell functions for Excel, over the Tarnavo3 DLL (Tarnavo3.dll for 32-bit Office,
' Tarnavo3_x64.dll for 64-bit Office):
'   =TNVQuote(symbol, field)           one field of one symbol; the field by name (LastPrice,
'                                      Name, Volume...) or by number 2 to 42
'   =TNVHistory(symbol, start, end)    price history as an array: a header row, then one row
'                                      a day, newest first, dates as dates
'   =TNVRefresh()                      refreshes every symbol of the workbook now
' Every function answers a value or a text that says what went wrong, never an error value. A
' quote cell without a value shows the quote server's reason when it gives one (tnv serve's
' /reason page: "No quote for "NOPE": not in the data folder"), read once per symbol and refresh.
'
' Quotes are refreshed together: the first quote cell computed refreshes every symbol that the
' workbook's TNVQuote formulas name with one call (the DLL fetches them 30 at a time); later
' cells read the DLL's table, which is refreshed again at most once per interval (the
' environment variable TARNAVO3_REFRESH_SECONDS, 60 seconds by default), or when TNVRefresh()
' is computed.
'
' The DLL is loaded from the file that TARNAVO3_LIBRARY names, else from the workbook's folder,
' else from Windows' search path (Excel's folder, the system folders, PATH).
Option Explicit

' ==== Windows part: the DLL and the clock. Nothing else in this module calls outside VBA. ====
#If VBA7 Then
  #If Win64 Then
    Private Const DLL_FILE As String = "Tarnavo3_x64.dll"
    Private Declare PtrSafe Function TNVMain Lib "Tarnavo3_x64.dll" _
      (ByVal FunctionNumber As Long, ByVal Argument As String, ByRef Buffer As Byte) As Long
  #Else
    Private Const DLL_FILE As String = "Tarnavo3.dll"
    Private Declare PtrSafe Function TNVMain Lib "Tarnavo3.dll" Alias "_TNVMain@12" _
      (ByVal FunctionNumber As Long, ByVal Argument As String, ByRef Buffer As Byte) As Long
  #End If
  Private Declare PtrSafe Function LoadLibraryA Lib "kernel32" (ByVal FileName As String) As LongPtr
#Else
  Private Const DLL_FILE As String = "Tarnavo3.dll"
  Private Declare Function TNVMain Lib "Tarnavo3.dll" Alias "_TNVMain@12" _
    (ByVal FunctionNumber As Long, ByVal Argument As String, ByRef Buffer As Byte) As Long
  Private Declare Function LoadLibraryA Lib "kernel32" (ByVal FileName As String) As Long
#End If

Private LibraryTried As Boolean

' TNVMain(number, argument, buffer): the buffer holds BUFFER_SIZE bytes and receives the answer.
Private Function TnvCall(ByVal FunctionNumber As Long, ByVal Argument As String, Buffer() As Byte) As Long
    If Not LibraryTried Then
        LibraryTried = True
        Dim file As String
        file = Environ$("TARNAVO3_LIBRARY")
        If Len(file) = 0 Then file = ThisWorkbook.Path & "\" & DLL_FILE
        ' Loaded by its full name, the DLL serves the Declare; a failure leaves Windows' search.
        LoadLibraryA file
    End If
    TnvCall = TNVMain(FunctionNumber, Argument, Buffer(0))
End Function

' Seconds on a clock that only moves forward within a session (for the refresh interval).
Private Function NowSeconds() As Double
    NowSeconds = CDbl(Now) * 86400#
End Function
' ==== end of the Windows part ====

Private Const BUFFER_SIZE As Long = 252       ' a 250-character answer and two zero bytes
Private Const MAX_SYMBOL As Long = 11
Private Const HISTORY_COLUMNS As Long = 7
Private Const HISTORY_MAX_ROW As Long = 255   ' the row travels as one byte
Private Const DEFAULT_INTERVAL As Double = 60
Private Const MIN_INTERVAL As Double = 1      ' one full recalculation stays within one refresh
Private Const ENV_INTERVAL As String = "TARNAVO3_REFRESH_SECONDS"
Private Const UNREACHABLE As String = "Server unreachable. Check Internet connection."
' The quote service the DLL asks while no other is stored, and where its address is stored,
' in the settings store's scrambled form: a start offset k as two hexadecimal digits, then
' each byte XOR-ed with SCRAMBLE_ALPHABET at (k + i) mod 99, as two hexadecimal digits.
Private Const BUILT_IN_SERVER As String = "http://127.0.0.1:16240"
Private Const STORED_QUOTE_URL As String = "0x35f0"
Private Const SCRAMBLE_ALPHABET As String = "EIG.6|vbuirv#,2Q_@cSHn.eZjbZxEMJm.-ykw8*NSt24soA!/#/D06WYrD}efwh&O3PBE}XV]x;<P,,QCFFbE^R>]|82jK-efd"
' The quote fields by function number, from 2 on.
Private Const FIELD_NAMES As String = "LastPrice Change DayHigh DayLow Open Volume TradeTime " & _
    "TradeDate Ask AvgDailyVolume Bid MarketCap EarningsPerShare Name PriceEarnings PrevClose " & _
    "YearHigh YearLow ExtraO1 ExtraS3 Currency DividendPerShare DividendPayDate DividendYield " & _
    "ExDividendDate LocalH BidSize AskSize LocalN LocalO LocalP Ebitda LastTradeSize PriceSales " & _
    "PriceBook PegRatio PriceEpsCurrentYear PriceEpsNextYear TickerTrend TargetPrice1y Exchange"
Private Const FIRST_FIELD As Long = 2

' The symbols asked for so far, in the order first asked, keyed by SymbolKey: a Collection
' (held As Object, which LibreOffice Basic also keeps from one call to the next).
Private Asked As Object
Private Refreshed As Boolean
Private LastRefresh As Double
Private Cleaned As Boolean
Private LastClean As Double
' The quote server's reasons for the symbols without a quote, keyed by SymbolKey, read once per
' symbol and refresh (a Collection, held As Object); PagesCleaned: the DLL's page cache was
' emptied since the refresh.
Private Reasons As Object
Private PagesCleaned As Boolean

' ---- cell functions ----

Public Function TNVQuote(Symbol As Variant, Field As Variant) As Variant
    On Error GoTo Failed
    Dim s As String, problem As String, number As Long
    s = Stripped(TextOf(Symbol))
    problem = SymbolProblem(s)
    If Len(problem) > 0 Then
        TNVQuote = problem
        Exit Function
    End If
    number = FieldNumber(Field)
    If number = 0 Then
        TNVQuote = "Unknown field """ & TextOf(Field) & """: use a name such as LastPrice, or a number 2 to 42"
        Exit Function
    End If
    TNVQuote = Quote(s, number)
    Exit Function
Failed:
    TNVQuote = FailureText()
End Function

Public Function TNVHistory(Symbol As Variant, StartDate As Variant, EndDate As Variant) As Variant
    On Error GoTo Failed
    Dim s As String, problem As String, first As Date, last As Date
    s = Stripped(TextOf(Symbol))
    problem = SymbolProblem(s)
    If Len(problem) = 0 Then
        If Not DayOf(StartDate, first) Then
            problem = BadDate(StartDate)
        ElseIf Not DayOf(EndDate, last) Then
            problem = BadDate(EndDate)
        ElseIf first > last Then
            problem = "The start date is after the end date"
        End If
    End If
    If Len(problem) > 0 Then
        TNVHistory = OneCell(problem)
        Exit Function
    End If
    TNVHistory = HistoryTable(s, first, last)
    Exit Function
Failed:
    TNVHistory = OneCell(FailureText())
End Function

Public Function TNVRefresh() As Variant
    On Error GoTo Failed
    Dim count As Long
    count = RefreshSymbols("", WorkbookSymbols())
    Cleaned = False
    If count > 0 And Not AnyQuote() Then
        If LastMessage() = UNREACHABLE Then
            TNVRefresh = UNREACHABLE
            Exit Function
        End If
    End If
    TNVRefresh = "Refreshed " & count & " symbols at " & Format$(Time, "hh:mm:ss")
    Exit Function
Failed:
    TNVRefresh = FailureText()
End Function

' ---- quotes ----

Private Function Quote(ByVal s As String, ByVal number As Long) As Variant
    If Not IsAsked(s) Or RefreshDue() Then
        RefreshSymbols s, WorkbookSymbols()
    End If
    Dim buffer() As Byte, found As Long, lastPrice As String
    NewBuffer buffer
    found = TnvCall(2, s, buffer)
    lastPrice = Shown(BufferText(buffer))
    If found <> 0 And Len(lastPrice) > 0 And lastPrice <> "N/A" Then
        Quote = CellValue(TnvText(number, s))
        Exit Function
    End If
    If lastPrice <> "N/A" And LastMessage() = UNREACHABLE Then
        Quote = UNREACHABLE
        Exit Function
    End If
    ' The quote server's reason, when it gives one, says more than the reply line.
    Dim reason As String
    reason = ServerReason(s)
    If Len(reason) > 0 Then
        Quote = "No quote for """ & s & """: " & reason
    ElseIf lastPrice = "N/A" Then
        Quote = "Unknown symbol """ & s & """"
    Else
        Quote = "No quote for """ & s & """"
    End If
End Function

' Why the quote server has no quote for the symbol: tnv serve's page /reason?s=SYMBOL at the
' address of the quote service, read with the page function (1020); "" when it gives none.
' Read once per symbol and refresh: the first read after a refresh empties the DLL's page cache
' (kind r), so that no page of an earlier refresh is read again.
Private Function ServerReason(ByVal s As String) As String
    If Reasons Is Nothing Then Set Reasons = New Collection
    Dim kept As Variant
    On Error Resume Next
    kept = Reasons.item(SymbolKey(s))
    If Err.Number = 0 Then
        On Error GoTo 0
        ServerReason = kept
        Exit Function
    End If
    On Error GoTo 0
    If Not PagesCleaned Then
        TnvText -11, "r"
        PagesCleaned = True
    End If
    Dim buffer() As Byte, search As String, i As Long, text As String
    NewBuffer buffer
    ' The search: count 1, the text, a zero byte, and no second search.
    search = "1id=""tnv-reason"""
    For i = 1 To Len(search)
        buffer(i - 1) = Asc(Mid$(search, i, 1))
    Next
    TnvCall 1020, QuoteServer() & "/reason?s=" & QueryValue(s), buffer
    text = Shown(BufferText(buffer))
    If text = "N/A" Or text = "n/a" Or text = "has a value" Then text = ""
    Reasons.Add text, SymbolKey(s)
    ServerReason = text
End Function

' Scheme, host and port of the stored quote-service URL, or of the built-in service.
Private Function QuoteServer() As String
    Dim url As String, start As Long, i As Long
    url = Unscrambled(TnvText(-9, STORED_QUOTE_URL))
    start = InStr(url, "://")
    If start = 0 Then
        QuoteServer = BUILT_IN_SERVER
        Exit Function
    End If
    For i = start + 3 To Len(url)
        If InStr("/?", Mid$(url, i, 1)) > 0 Then Exit For
    Next
    QuoteServer = Left$(url, i - 1)
End Function

' A scrambled text's bytes up to the first zero byte; "" for a text that is not one.
Private Function Unscrambled(ByVal text As String) As String
    Dim i As Long, k As Long, b As Long
    If Len(text) < 4 Then Exit Function
    For i = 1 To Len(text)
        If InStr("0123456789ABCDEFabcdef", Mid$(text, i, 1)) = 0 Then Exit Function
    Next
    k = Val("&H" & Left$(text, 2))
    For i = 0 To (Len(text) - 2) \ 2 - 1
        b = Val("&H" & Mid$(text, 3 + 2 * i, 2)) Xor Asc(Mid$(SCRAMBLE_ALPHABET, ((k + i) Mod 99) + 1, 1))
        If b = 0 Then Exit For
        Unscrambled = Unscrambled & Chr$(b)
    Next
End Function

' A symbol as a query value: letters, digits, . - _ as they are, every other byte as %XX.
Private Function QueryValue(ByVal s As String) As String
    Dim i As Long, ch As String
    For i = 1 To Len(s)
        ch = Mid$(s, i, 1)
        If ch Like "[A-Za-z0-9]" Or InStr(".-_", ch) > 0 Then
            QueryValue = QueryValue & ch
        Else
            QueryValue = QueryValue & "%" & Right$("0" & Hex$(Asc(ch)), 2)
        End If
    Next
End Function

Private Function RefreshDue() As Boolean
    RefreshDue = Not Refreshed
    If Refreshed Then RefreshDue = NowSeconds() - LastRefresh >= Interval()
End Function

' Adds the symbol first, then the symbols, to those asked for and refreshes them all with one
' call of function 1; answers how many symbols were asked for.
Private Function RefreshSymbols(ByVal first As String, symbols As Collection) As Long
    If Asked Is Nothing Then Set Asked = New Collection
    Dim s As Variant
    AddAsked first
    For Each s In symbols
        AddAsked CStr(s)
    Next
    Dim list As String
    For Each s In Asked
        If Len(list) > 0 Then list = list & ","
        list = list & s
    Next
    TnvText 1, list
    LastRefresh = NowSeconds()
    Refreshed = True
    Set Reasons = Nothing
    PagesCleaned = False
    RefreshSymbols = Asked.count
End Function

Private Sub AddAsked(ByVal s As String)
    If Len(SymbolProblem(s)) = 0 Then
        If Not IsAsked(s) Then Asked.Add s, SymbolKey(s)
    End If
End Sub

Private Function IsAsked(ByVal s As String) As Boolean
    If Asked Is Nothing Then Exit Function
    Dim item As Variant
    On Error Resume Next
    item = Asked.item(SymbolKey(s))
    IsAsked = (Err.Number = 0)
    On Error GoTo 0
End Function

' Collection keys ignore case, the DLL's symbols do not: the key spells out every character.
Private Function SymbolKey(ByVal s As String) As String
    Dim i As Long
    SymbolKey = "k"
    For i = 1 To Len(s)
        SymbolKey = SymbolKey & Hex$(AscW(Mid$(s, i, 1))) & "."
    Next
End Function

Private Function AnyQuote() As Boolean
    Dim s As Variant, text As String
    For Each s In Asked
        text = Shown(TnvText(2, CStr(s)))
        If Len(text) > 0 And text <> "N/A" Then
            AnyQuote = True
            Exit Function
        End If
    Next
End Function

Private Function Interval() As Double
    Dim text As String
    text = Environ$(ENV_INTERVAL)
    Interval = DEFAULT_INTERVAL
    If IsPlainNumber(text) Then Interval = Val(text)
    If Interval < MIN_INTERVAL Then Interval = MIN_INTERVAL
End Function

' Why a text cannot be a symbol of the DLL's table, or the empty text.
Private Function SymbolProblem(ByVal s As String) As String
    If Len(s) = 0 Then
        SymbolProblem = "No symbol given"
        Exit Function
    End If
    Dim i As Long, bad As Boolean
    bad = Len(s) > MAX_SYMBOL
    For i = 1 To Len(s)
        If InStr(vbTab & vbLf & vbCr & " +,;" & Chr$(0), Mid$(s, i, 1)) > 0 Then bad = True
    Next
    If bad Then SymbolProblem = """" & s & """ is not a symbol of 1 to " & MAX_SYMBOL & " characters"
End Function

' The function number of a field given by name (any case) or number; 0 when unknown.
Private Function FieldNumber(ByVal Field As Variant) As Long
    Dim value As Variant, names() As String, i As Long, text As String
    value = CellArgument(Field)
    If IsNumeric(value) And Not IsString(value) And VarType(value) <> vbBoolean Then
        If value = Int(value) And value >= FIRST_FIELD And value <= FIRST_FIELD + FieldCount() - 1 Then
            FieldNumber = CLng(value)
        End If
        Exit Function
    End If
    If Not IsString(value) Then Exit Function
    text = Stripped(CStr(value))
    If Len(text) > 0 And Len(text) < 10 And IsDigits(text) Then
        If Val(text) >= FIRST_FIELD And Val(text) <= FIRST_FIELD + FieldCount() - 1 Then FieldNumber = CLng(Val(text))
        Exit Function
    End If
    names = Split(FIELD_NAMES, " ")
    For i = 0 To UBound(names)
        If LCase$(names(i)) = LCase$(text) Then
            FieldNumber = FIRST_FIELD + i
            Exit Function
        End If
    Next
End Function

Private Function FieldCount() As Long
    FieldCount = UBound(Split(FIELD_NAMES, " ")) + 1
End Function

' ---- history ----

' Header row, then one row a day as the service lists them (newest first): dates as dates,
' prices and volumes as numbers. The DLL keeps each table in its page cache; the cache is
' emptied at most once per interval, so a table is fetched once per symbol, range and interval.
Private Function HistoryTable(ByVal s As String, ByVal first As Date, ByVal last As Date) As Variant
    If Not Cleaned Or NowSeconds() - LastClean >= Interval() Then
        TnvText -11, "t"
        Cleaned = True
        LastClean = NowSeconds()
    End If
    Dim dates As String, rows(1 To HISTORY_MAX_ROW, 1 To HISTORY_COLUMNS) As Variant
    Dim r As Long, c As Long, n As Long, theDay As Date, message As String
    dates = DayDigits(first) & DayDigits(last)
    For c = 1 To HISTORY_COLUMNS
        rows(1, c) = HistoryCell(s, dates, 1, c)
    Next
    If rows(1, 1) <> "Date" Then
        ' An error page or an empty page (the DLL keeps 19 characters of a cell: a service's
        ' own message would be cut).
        If Len(rows(1, 1)) = 0 Then message = LastMessage()
        If Len(message) = 0 Then message = "No history for """ & s & """"
        HistoryTable = OneCell(message)
        Exit Function
    End If
    n = 1
    For r = 2 To HISTORY_MAX_ROW
        If Not ParseDay(HistoryCell(s, dates, r, 1), theDay) Then Exit For
        n = r
        rows(r, 1) = theDay
        For c = 2 To HISTORY_COLUMNS
            rows(r, c) = CellValue(HistoryCell(s, dates, r, c))
        Next
    Next
    Dim table() As Variant
    ReDim table(1 To n, 1 To HISTORY_COLUMNS)
    For r = 1 To n
        For c = 1 To HISTORY_COLUMNS
            table(r, c) = rows(r, c)
        Next
    Next
    HistoryTable = table
End Function

' One cell of the history table through function 1022: the buffer carries the two dates as
' YYYYMMDDYYYYMMDD, a zero byte, then the row and the column as one byte each.
Private Function HistoryCell(ByVal s As String, ByVal dates As String, ByVal row As Long, ByVal column As Long) As String
    Dim buffer() As Byte, i As Long
    NewBuffer buffer
    For i = 1 To Len(dates)
        buffer(i - 1) = Asc(Mid$(dates, i, 1))
    Next
    buffer(Len(dates) + 1) = row
    buffer(Len(dates) + 2) = column
    TnvCall 1022, s, buffer
    HistoryCell = Shown(BufferText(buffer))
End Function

Private Function BadDate(ByVal value As Variant) As String
    BadDate = "Bad date """ & TextOf(value) & """: use a date, or a text YYYY-MM-DD"
End Function

' A cell argument as a day: a date, a date number, or a text YYYY-MM-DD or YYYYMMDD.
Private Function DayOf(ByVal value As Variant, ByRef theDay As Date) As Boolean
    value = CellArgument(value)
    If IsString(value) Then
        DayOf = ParseDay(CStr(value), theDay)
    ElseIf VarType(value) = vbDate Or (IsNumeric(value) And VarType(value) <> vbBoolean And Not IsEmpty(value)) Then
        If value >= -657434# And value < 2958466# Then   ' the days that VBA dates hold
            theDay = DateSerial(1899, 12, 30) + Int(CDbl(value))
            DayOf = Year(theDay) >= 1000
        End If
    End If
End Function

' YYYY-MM-DD or YYYYMMDD (years 1000 to 9999) as a date.
Private Function ParseDay(ByVal text As String, ByRef theDay As Date) As Boolean
    Dim y As Long, m As Long, d As Long
    text = Stripped(text)
    If Len(text) = 10 And Mid$(text, 5, 1) = "-" And Mid$(text, 8, 1) = "-" Then
        text = Left$(text, 4) & Mid$(text, 6, 2) & Mid$(text, 9, 2)
    End If
    If Len(text) <> 8 Or Not IsDigits(text) Then Exit Function
    y = CLng(Left$(text, 4)): m = CLng(Mid$(text, 5, 2)): d = CLng(Right$(text, 2))
    If y < 1000 Or m < 1 Or m > 12 Or d < 1 Or d > 31 Then Exit Function
    theDay = DateSerial(y, m, d)
    ParseDay = (Month(theDay) = m And Day(theDay) = d)
End Function

Private Function DayDigits(ByVal theDay As Date) As String
    DayDigits = Format$(Year(theDay), "0000") & Format$(Month(theDay), "00") & Format$(Day(theDay), "00")
End Function

' ---- the workbook's TNVQuote formulas ----

' Every symbol that the workbook's TNVQuote formulas name, as a text or as a reference to one
' cell, in sheet order. Any other symbol is met when its cell is computed.
Private Function WorkbookSymbols() As Collection
    Dim symbols As New Collection, sheet As Object, formulas As Variant, f As Variant
    Set WorkbookSymbols = symbols
    On Error GoTo Unreadable
    For Each sheet In CallerBook().Worksheets
        formulas = sheet.UsedRange.Formula
        If IsArray(formulas) Then
            For Each f In formulas
                AddFormulaSymbols symbols, sheet, CStr(f)
            Next
        Else
            AddFormulaSymbols symbols, sheet, CStr(formulas)
        End If
    Next
    Exit Function
Unreadable:
    ' A workbook that cannot be read: its symbols are met when their cells are computed.
End Function

Private Function CallerBook() As Object
    On Error Resume Next
    Set CallerBook = Application.Caller.Worksheet.Parent
    If CallerBook Is Nothing Then Set CallerBook = ThisWorkbook
End Function

Private Sub AddFormulaSymbols(symbols As Collection, sheet As Object, ByVal formula As String)
    If InStr(1, formula, "TNVQUOTE", vbTextCompare) = 0 Then Exit Sub
    Dim arguments As Collection, a As Variant
    Set arguments = FirstArguments(formula)
    For Each a In arguments
        If a(0) = "text" Then
            symbols.Add Stripped(CStr(a(1)))
        Else
            On Error Resume Next   ' a sheet renamed or gone: the cell is met when computed
            If Len(a(1)) > 0 Then
                symbols.Add Stripped(TextOf(sheet.Parent.Worksheets(a(1)).Range(a(2)).Value))
            Else
                symbols.Add Stripped(TextOf(sheet.Range(a(2)).Value))
            End If
            On Error GoTo 0
        End If
    Next
End Sub

' The first arguments of the TNVQuote calls of a formula, as Excel writes it (A1 references,
' "," between arguments): Array("text", symbol) or Array("cell", sheet name or "", "A1").
Private Function FirstArguments(ByVal formula As String) As Collection
    Dim found As New Collection, at As Long, p As Long, n As Long, ch As String
    Dim text As String, sheetName As String, letters As String, digits As String
    Set FirstArguments = found
    n = Len(formula)
    at = InStr(1, formula, "TNVQUOTE", vbTextCompare)
    Do While at > 0
        p = at + 8
        If at > 1 Then
            If IsWordChar(Mid$(formula, at - 1, 1)) Then GoTo NextCall
        End If
        p = SkipBlanks(formula, p)
        If Mid$(formula, p, 1) <> "(" Then GoTo NextCall
        p = SkipBlanks(formula, p + 1)
        ch = Mid$(formula, p, 1)
        If ch = """" Then
            text = ""
            p = p + 1
            Do While p <= n
                ch = Mid$(formula, p, 1)
                If ch = """" Then
                    If Mid$(formula, p + 1, 1) <> """" Then Exit Do
                    p = p + 1
                End If
                text = text & ch
                p = p + 1
            Loop
            If p > n Then GoTo NextCall
            If EndsArgument(formula, p + 1) Then found.Add Array("text", text)
            GoTo NextCall
        End If
        sheetName = ""
        If ch = "'" Then
            p = p + 1
            Do While p <= n
                ch = Mid$(formula, p, 1)
                If ch = "'" Then
                    If Mid$(formula, p + 1, 1) <> "'" Then Exit Do
                    p = p + 1
                End If
                sheetName = sheetName & ch
                p = p + 1
            Loop
            If Mid$(formula, p + 1, 1) <> "!" Then GoTo NextCall
            p = p + 2
        Else
            Dim bang As Long
            bang = p
            Do While bang <= n
                ch = Mid$(formula, bang, 1)
                If ch = "!" Or InStr(" '(),""$" & vbTab, ch) > 0 Then Exit Do
                bang = bang + 1
            Loop
            If Mid$(formula, bang, 1) = "!" And bang > p Then
                sheetName = Mid$(formula, p, bang - p)
                p = bang + 1
            End If
        End If
        If Mid$(formula, p, 1) = "$" Then p = p + 1
        letters = ""
        Do While p <= n And Len(letters) < 4
            ch = Mid$(formula, p, 1)
            If Not (UCase$(ch) Like "[A-Z]") Then Exit Do
            letters = letters & UCase$(ch)
            p = p + 1
        Loop
        If Mid$(formula, p, 1) = "$" Then p = p + 1
        digits = ""
        Do While p <= n
            ch = Mid$(formula, p, 1)
            If Not (ch Like "#") Then Exit Do
            digits = digits & ch
            p = p + 1
        Loop
        If Len(letters) >= 1 And Len(letters) <= 3 And Len(digits) > 0 Then
            If EndsArgument(formula, p) Then found.Add Array("cell", sheetName, letters & digits)
        End If
NextCall:
        at = InStr(at + 8, formula, "TNVQUOTE", vbTextCompare)
    Loop
End Function

Private Function SkipBlanks(ByVal text As String, ByVal p As Long) As Long
    Do While Mid$(text, p, 1) = " " Or Mid$(text, p, 1) = vbTab
        p = p + 1
    Loop
    SkipBlanks = p
End Function

Private Function EndsArgument(ByVal text As String, ByVal p As Long) As Boolean
    Dim ch As String
    ch = Mid$(text, SkipBlanks(text, p), 1)
    EndsArgument = (ch = "," Or ch = ")")
End Function

Private Function IsWordChar(ByVal ch As String) As Boolean
    IsWordChar = (UCase$(ch) Like "[A-Z]") Or (ch Like "#") Or ch = "_" Or AscW(ch) > 127
End Function

' ---- the DLL's texts ----

' A buffer of BUFFER_SIZE zero bytes for TnvCall.
Private Sub NewBuffer(buffer() As Byte)
    ReDim buffer(0 To BUFFER_SIZE - 1)
End Sub

' The answer in a buffer: its bytes up to the first zero byte, in the system's code page.
Private Function BufferText(buffer() As Byte) As String
    Dim n As Long, i As Long, bytes() As Byte
    Do While n <= UBound(buffer)
        If buffer(n) = 0 Then Exit Do
        n = n + 1
    Loop
    If n = 0 Then Exit Function
    ReDim bytes(0 To n - 1)
    For i = 0 To n - 1
        bytes(i) = buffer(i)
    Next
    BufferText = StrConv(bytes, vbUnicode)
End Function

Private Function TnvText(ByVal FunctionNumber As Long, ByVal Argument As String) As String
    Dim buffer() As Byte
    NewBuffer buffer
    TnvCall FunctionNumber, Argument, buffer
    TnvText = BufferText(buffer)
End Function

Private Function LastMessage() As String
    LastMessage = TnvText(0, "")
End Function

' ---- cell values ----

' A cell argument's value: a range gives its (first) value.
Private Function CellArgument(ByVal value As Variant) As Variant
    If IsObject(value) Then value = RangeValue(value)
    If IsArray(value) Then
        Dim v As Variant
        For Each v In value
            CellArgument = v
            Exit Function
        Next
        Exit Function
    End If
    CellArgument = value
End Function

Private Function RangeValue(ByVal cells As Object) As Variant
    RangeValue = cells.Value
End Function

' A cell argument as text: a whole number without decimals, a date as YYYY-MM-DD, nothing as "".
Private Function TextOf(ByVal value As Variant) As String
    value = CellArgument(value)
    If IsEmpty(value) Or IsNull(value) Then
        TextOf = ""
    ElseIf IsString(value) Then
        TextOf = value
    ElseIf VarType(value) = vbDate Then
        TextOf = DayDigits(value)
        TextOf = Left$(TextOf, 4) & "-" & Mid$(TextOf, 5, 2) & "-" & Right$(TextOf, 2)
    ElseIf VarType(value) = vbBoolean Then
        TextOf = IIf(value, "TRUE", "FALSE")
    ElseIf IsNumeric(value) Then
        If value = Int(value) And Abs(value) < 1E+15 Then
            TextOf = Format$(value, "0")
        Else
            TextOf = Trim$(Str$(value))   ' Str$ writes "." whatever the locale
            If Left$(TextOf, 1) = "." Then TextOf = "0" & TextOf
            If Left$(TextOf, 2) = "-." Then TextOf = "-0" & Mid$(TextOf, 2)
        End If
    Else
        TextOf = CStr(value)
    End If
End Function

Private Function IsString(ByVal value As Variant) As Boolean
    IsString = (VarType(value) = vbString)
End Function

' A value without the line end and the blanks that the DLL keeps around it.
Private Function Shown(ByVal text As String) As String
    Do While Len(text) > 0 And InStr(" " & vbCr & vbLf, Left$(text, 1)) > 0
        text = Mid$(text, 2)
    Loop
    Do While Len(text) > 0 And InStr(" " & vbCr & vbLf, Right$(text, 1)) > 0
        text = Left$(text, Len(text) - 1)
    Loop
    Shown = text
End Function

' A text without white space around it.
Private Function Stripped(ByVal text As String) As String
    Dim blanks As String
    blanks = " " & vbTab & vbCr & vbLf & Chr$(11) & Chr$(12)
    Do While Len(text) > 0 And InStr(blanks, Left$(text, 1)) > 0
        text = Mid$(text, 2)
    Loop
    Do While Len(text) > 0 And InStr(blanks, Right$(text, 1)) > 0
        text = Left$(text, Len(text) - 1)
    Loop
    Stripped = text
End Function

' A number where the text is a number, else the text.
Private Function CellValue(ByVal text As String) As Variant
    text = Shown(text)
    CellValue = text
    If IsPlainNumber(text) Then
        On Error Resume Next   ' beyond what a Double holds: stays a text
        CellValue = Val(text)
        On Error GoTo 0
    End If
End Function

' [+-] digits [. digits] [e [+-] digits], or [+-] . digits [e...]: what Val reads whole.
Private Function IsPlainNumber(ByVal text As String) As Boolean
    Dim p As Long, n As Long, mantissa As Long
    n = Len(text)
    p = 1
    If p <= n And InStr("+-", Mid$(text, p, 1)) > 0 Then p = p + 1
    Do While p <= n And Mid$(text, p, 1) Like "#"
        p = p + 1: mantissa = mantissa + 1
    Loop
    If Mid$(text, p, 1) = "." Then
        p = p + 1
        Do While p <= n And Mid$(text, p, 1) Like "#"
            p = p + 1: mantissa = mantissa + 1
        Loop
    End If
    If mantissa = 0 Then Exit Function
    If p <= n And (Mid$(text, p, 1) = "e" Or Mid$(text, p, 1) = "E") Then
        p = p + 1
        If p <= n And (Mid$(text, p, 1) = "+" Or Mid$(text, p, 1) = "-") Then p = p + 1
        If Not (Mid$(text, p, 1) Like "#") Then Exit Function
        Do While p <= n And Mid$(text, p, 1) Like "#"
            p = p + 1
        Loop
    End If
    IsPlainNumber = (p > n)
End Function

Private Function IsDigits(ByVal text As String) As Boolean
    Dim i As Long
    For i = 1 To Len(text)
        If Not (Mid$(text, i, 1) Like "#") Then Exit Function
    Next
    IsDigits = Len(text) > 0
End Function

Private Function OneCell(ByVal text As String) As Variant
    Dim cell(1 To 1, 1 To 1) As Variant
    cell(1, 1) = text
    OneCell = cell
End Function

Private Function FailureText() As String
    Select Case Err.Number
        Case 48, 53, 453   ' the DLL or its entry point not found
            FailureText = "Tarnavo3 library not loaded: " & Err.Description
        Case Else
            FailureText = "Tarnavo3 add-in failed: error " & Err.Number & ": " & Err.Description
    End Select
End Function
