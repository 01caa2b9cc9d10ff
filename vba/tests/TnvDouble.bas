' ==== Test double of the Windows part: TNVMain answers from a table, the clock is set by hand ====
' Like the DLL it keeps a symbol table that function 1 fills (and fetches 30 symbols a batch),
' answers fields only after a refresh, and writes its answer over the whole 252-byte buffer.
Private Const DOUBLE_BATCH As Long = 30
Private Const DOUBLE_HISTORY_URL As String = "http://127.0.0.1:16240/table.csv?g=d&ignore=.csv&s="

Private DoubleSymbols As Object          ' the library's symbol table, in order (a Collection)
Private DoubleFetched As Boolean          ' a refresh reached the quote service
Private DoubleMessage As String           ' function 0
Private DoubleCallCount(-20 To 1200) As Long
Private DoubleBatchCount As Long
Private DoubleLastList As String          ' the argument of the last function 1
Private DoubleLastDates As String         ' the date text of the last function 1022
Private DoubleOffline As Boolean          ' every fetch fails
Private DoubleMissing As Boolean          ' the DLL cannot be loaded
Private DoubleClock As Double
Private DoubleFault As String             ' what the module did that the DLL would not survive
Private DoubleStoredUrl As Boolean        ' a quote-service URL is stored (at port 16250)
Private DoubleLastPage As String          ' the URL of the last function 1020
' The quote-service URL http://127.0.0.1:16250/q?f=sl1&s= as the settings store keeps it
' (written by tnv setting set, read back by function -9).
Private Const DOUBLE_STORED_URL As String = "4B5348245C167E6C7774556B6E7C0E734D02035C79185549157A2F7A5D5A4D501148697276232C32515F406353486E2E655A6A625A78454D4A6D2E2D796B77382A4E53743234736F41212F232F4430365759724"

Private Function TnvCall(ByVal FunctionNumber As Long, ByVal Argument As String, Buffer() As Byte) As Long
    If DoubleMissing Then Err.Raise 53, , "File not found: Tarnavo3.dll"
    If LBound(Buffer) <> 0 Or UBound(Buffer) < 251 Then
        DoubleFault = DoubleFault & "buffer of " & (UBound(Buffer) + 1) & " bytes; "
        Err.Raise 9
    End If
    If FunctionNumber >= LBound(DoubleCallCount) And FunctionNumber <= UBound(DoubleCallCount) Then
        DoubleCallCount(FunctionNumber) = DoubleCallCount(FunctionNumber) + 1
    End If
    Dim answer As String, found As Long
    found = 1
    Select Case FunctionNumber
        Case 0
            answer = DoubleMessage
        Case 1
            DoubleRefresh Argument
        Case -11
        Case 2 To 42
            If DoubleHas(Argument) Then
                If DoubleFetched Then answer = DoubleField(Argument, FunctionNumber)
            ElseIf FunctionNumber <= 26 Then
                answer = """" & Argument & """ not found. Make sure TNVSymbols() has proper symbol selected."
                found = 0
            End If
        Case 1022
            answer = DoubleHistoryCell(Argument, Buffer)
        Case -9
            If Argument = "0x35f0" And DoubleStoredUrl Then answer = DOUBLE_STORED_URL Else answer = "Err: registry"
        Case 1020
            answer = DoublePage(Argument, Buffer)
        Case Else
            answer = "TNVMain:Invalid function number"
    End Select
    Dim bytes() As Byte, i As Long
    For i = 0 To 251
        Buffer(i) = 0
    Next
    If Len(answer) > 0 Then
        bytes = StrConv(answer, vbFromUnicode)
        For i = 0 To UBound(bytes)
            If i >= 250 Then Exit For
            Buffer(i) = bytes(i)
        Next
    End If
    TnvCall = found
End Function

Private Function NowSeconds() As Double
    NowSeconds = DoubleClock
End Function

Private Sub DoubleRefresh(ByVal list As String)
    DoubleLastList = list
    If DoubleSymbols Is Nothing Then Set DoubleSymbols = New Collection
    Dim parts() As String, i As Long
    parts = Split(list, ",")
    For i = 0 To UBound(parts)
        If Len(parts(i)) > 0 And Len(parts(i)) <= 11 And Not DoubleHas(parts(i)) Then
            DoubleSymbols.Add parts(i), DoubleKey(parts(i))
        End If
    Next
    DoubleBatchCount = DoubleBatchCount + (DoubleSymbols.Count + DOUBLE_BATCH - 1) \ DOUBLE_BATCH
    If DoubleOffline Then
        DoubleMessage = "Server unreachable. Check Internet connection."
    Else
        DoubleFetched = True
    End If
End Sub

Private Function DoubleKey(ByVal s As String) As String
    Dim i As Long
    For i = 1 To Len(s)
        DoubleKey = DoubleKey & Hex$(AscW(Mid$(s, i, 1))) & "."
    Next
End Function

Private Function DoubleHas(ByVal s As String) As Boolean
    If DoubleSymbols Is Nothing Or Len(s) = 0 Then Exit Function
    Dim item As Variant
    On Error Resume Next
    item = DoubleSymbols.Item(DoubleKey(s))
    DoubleHas = (Err.Number = 0)
    On Error GoTo 0
End Function

' The quote service's answers: MSFT in full, BAD unknown to the service, NOPE without data,
' and Snnn with numbered prices.
Private Function DoubleField(ByVal s As String, ByVal number As Long) As String
    If s = "MSFT" Then
        Select Case number
            Case 2: DoubleField = "412.5"
            Case 3: DoubleField = "-1.25"
            Case 7: DoubleField = "21345678"
            Case 9: DoubleField = "5/3/2024"
            Case 15: DoubleField = "Microsoft Corp"
            Case 22: DoubleField = "USD"
            Case 25: DoubleField = "0.73%"
            Case 42: DoubleField = " NasdaqNM" & vbCr & vbLf
        End Select
    ElseIf s = "BAD" Then
        If number = 2 Then DoubleField = "N/A"
    ElseIf s Like "S###" Then
        Select Case number
            Case 2: DoubleField = CLng(Mid$(s, 2)) & ".25"
            Case 7: DoubleField = CStr(CLng(Mid$(s, 2)) * 1000)
            Case 15: DoubleField = "Stock " & Mid$(s, 2)
        End Select
    End If
End Function

' Function 1022: the row and column bytes follow the first zero byte of the buffer. MSFT has
' three days, LONG 300 (more than a table of 255 rows holds); a cell that is not there answers
' the request URL, as the DLL does.
Private Function DoubleHistoryCell(ByVal s As String, Buffer() As Byte) As String
    Dim k As Long, row As Long, column As Long, i As Long
    DoubleLastDates = ""
    Do While Buffer(k) <> 0
        DoubleLastDates = DoubleLastDates & Chr$(Buffer(k))
        k = k + 1
    Loop
    row = Buffer(k + 1)
    column = Buffer(k + 2)
    DoubleHistoryCell = DOUBLE_HISTORY_URL & s
    If DoubleOffline Then Exit Function
    Dim lines() As String
    If s = "MSFT" Then
        lines = Split("Date,Open,High,Low,Close,Volume,Adj Close|" & _
            "2024-05-03,402.28,413.15,401.86,406.66,17446700,406.66|" & _
            "2024-05-02,397.66,399.93,394.65,397.84,17709400,397.84|" & _
            "2024-05-01,392.61,401.72,390.31,394.94,28426100,394.94|", "|")
    ElseIf s = "LONG" Then
        ReDim lines(0 To 301)
        lines(0) = "Date,Open,High,Low,Close,Volume,Adj Close"
        For i = 1 To 300
            lines(i) = Format$(DateSerial(2020, 1, 1) + 300 - i, "yyyy-mm-dd") & "," & i & ",1,1,1," & i & ",1"
        Next
    Else
        Exit Function
    End If
    If row < 1 Or row - 1 > UBound(lines) Or column < 1 Or column > 7 Then Exit Function
    Dim fields() As String
    fields = Split(lines(row - 1), ",")
    If column - 1 <= UBound(fields) Then
        If Len(fields(column - 1)) > 0 Then DoubleHistoryCell = fields(column - 1)
    End If
End Function

' Function 1020 on the quote server's /reason page, searched for id="tnv-reason": the server
' at the stored address (the built-in one when none is stored) gives NOPE a service's error,
' BAD "unknown to every source (yahoo)", MSFT "has a value" and no paragraph for any other
' symbol; any other address answers nothing ("n/a"), as a server that cannot be reached.
Private Function DoublePage(ByVal url As String, Buffer() As Byte) As String
    Dim server As String, search As String, k As Long
    DoubleLastPage = url
    Do While Buffer(k) <> 0
        search = search & Chr$(Buffer(k))
        k = k + 1
    Loop
    If Buffer(k + 1) <> 0 Then DoubleFault = DoubleFault & "a second search; "
    server = IIf(DoubleStoredUrl, "http://127.0.0.1:16250", "http://127.0.0.1:16240")
    DoublePage = "n/a"
    If DoubleOffline Or Left$(url, Len(server) + 10) <> server & "/reason?s=" Then Exit Function
    DoublePage = "N/A"
    If search <> "1id=""tnv-reason""" Then Exit Function
    Select Case Mid$(url, Len(server) + 11)
        Case "NOPE": DoublePage = "yahoo: HTTP 429 (retrying in 14 s)"
        Case "BAD": DoublePage = "unknown to every source (yahoo)"
        Case "MSFT": DoublePage = "has a value"
        Case "%5EBAD": DoublePage = "not in the data folder"
    End Select
End Function

' ---- for the tests ----

Public Sub DoubleReset()
    Set DoubleSymbols = Nothing
    DoubleFetched = False
    DoubleMessage = ""
    Erase DoubleCallCount
    DoubleBatchCount = 0
    DoubleLastList = ""
    DoubleLastDates = ""
    DoubleOffline = False
    DoubleMissing = False
    DoubleClock = 1000
    DoubleFault = ""
    DoubleStoredUrl = True
    DoubleLastPage = ""
End Sub

Public Function DoubleCalls(ByVal FunctionNumber As Long) As Long
    DoubleCalls = DoubleCallCount(FunctionNumber)
End Function

Public Function DoubleRefreshes() As Long
    DoubleRefreshes = DoubleCallCount(1)
End Function

Public Function DoubleFieldReads() As Long
    DoubleFieldReads = DoubleCallCount(2)
End Function

Public Function DoubleBatches() As Long
    DoubleBatches = DoubleBatchCount
End Function

Public Function DoubleFaults() As String
    DoubleFaults = DoubleFault
End Function

Public Function DoubleLastPageUrl() As String
    DoubleLastPageUrl = DoubleLastPage
End Function

Public Sub DoubleAdvance(ByVal seconds As Double)
    DoubleClock = DoubleClock + seconds
End Sub
' ==== end of the test double ====
