// The readers of compiler output: the log text after a marker with moved line numbers, the profile
// file's per-line cycles and the performance estimate.

#include <QTest>

#include "compile/compilerdiagnostics.h"
#include "compile/compileroutput.h"
#include "compile/compilertext.h"

namespace
{
// Carries a table row's QList into the CORVTArray that ParseProfileText works on. Order and length
// are kept and an empty list gives an empty array, so index i still means the same line after the
// conversion.
CORVTArray<int> ToArray(const QList<int>& List)
{
    CORVTArray<int> Array;
    for (int iValue : List)
        Array.Append(iValue);
    return Array;
}

// The way back from ToArray, so that QCOMPARE compares two QList<int> values. The length is part
// of the comparison: a parser that padded the array with extra -1 entries would fail.
QList<int> ToList(const CORVTArray<int>& Array)
{
    QList<int> List;
    for (uint32_t i = 0; i < Array.size(); ++i)
        List.append(Array[i]);
    return List;
}
} // namespace

// Qt Test runs the private slots. A slot whose name ends in _data fills a table, and the slot of
// the same name without the ending then runs once per row. QFETCH finds a column by its name and
// type, so renaming or retyping a column means changing both slots. A failed QCOMPARE leaves only
// the current row; later rows still run.
class TestCompileOutput : public QObject
{
    Q_OBJECT

private slots:
    // One reading of a diagnostic line for every view: line, column, token, message and file.
    void diagnosticLines_data()
    {
        // The values streamed into a row must follow the order and exact types of these columns.
        // That is why the severities are cast to int and iSeverity is an int column.
        QTest::addColumn<QString>("Line");
        QTest::addColumn<bool>("bRead");
        QTest::addColumn<int>("iSeverity");
        QTest::addColumn<int>("iLine");
        QTest::addColumn<int>("iColumn");
        QTest::addColumn<QString>("Token");
        QTest::addColumn<QString>("Message");
        QTest::addColumn<QString>("File");
        // A quoted name followed by a colon becomes the token and is taken out of the message. The
        // blank at the end of the line is dropped, the source number 0 gives an empty file name,
        // and a missing column reads as -1.
        QTest::newRow("glslang form") << "ERROR: 0:7: 'x' : undeclared identifier " << true << int(eSeverityError) << 7
                                      << -1 << "x"
                                      << "undeclared identifier"
                                      << "";
        // A second number after the line is the column, here 12. The quoted name stands inside the
        // sentence, so it is copied to the token while the message keeps its full wording.
        QTest::newRow("with a column") << "WARNING: 0:3:12: unused variable 'y'" << true << int(eSeverityWarning) << 3
                                       << 12 << "y"
                                       << "unused variable 'y'"
                                       << "";
        QTest::newRow("clang form, UTF-8 token")
            << QString::fromUtf8("ERROR: 0:1: use of undeclared identifier 'caf\xc3\xa9'") << true
            << int(eSeverityError) << 1 << -1 << QString::fromUtf8("caf\xc3\xa9")
            << QString::fromUtf8("use of undeclared identifier 'caf\xc3\xa9'") << "";
        // A file name may stand where the other rows have the source number 0. It is returned as
        // written, path included, and the 4 after it is still the line.
        QTest::newRow("included file") << "ERROR: lib/noise.glsl:4: 'f' : no matching overloaded function found" << true
                                       << int(eSeverityError) << 4 << -1 << "f"
                                       << "no matching overloaded function found"
                                       << "lib/noise.glsl";
        QTest::newRow("no token") << "ERROR: 0:9: syntax error" << true << int(eSeverityError) << 9 << -1 << ""
                                  << "syntax error"
                                  << "";
        // The severity word need not open the line. The label is in neither the message nor the
        // file, but it does stay in LogText, which is compared with the whole trimmed line.
        QTest::newRow("after a label") << "Vertex Shader: WARNING: 0:5: unused" << true << int(eSeverityWarning) << 5
                                       << -1 << ""
                                       << "unused"
                                       << "";
        // The line begins like an error but has no source and line number, so the reader returns
        // false. The values after false only fill the columns, because the test stops before
        // comparing them.
        QTest::newRow("summary without a place")
            << "ERROR: 2 compilation errors.  No code generated." << false << 0 << 0 << -1 << ""
            << ""
            << "";
        // 99999999999 is above 2147483647, the largest int. The line is refused as a whole; it is
        // not reported with a wrapped or clamped number.
        QTest::newRow("line beyond int") << "ERROR: 0:99999999999: x" << false << 0 << 0 << -1 << ""
                                         << ""
                                         << "";
    }
    void diagnosticLines()
    {
        QFETCH(QString, Line);
        QFETCH(bool, bRead);
        SCompileDiagnostic Diagnostic;
        QCOMPARE(ReadDiagnosticLine(Line, Diagnostic), bRead);
        // For a refused line only the return value is checked, so nothing here fixes what
        // Diagnostic holds after a false result.
        if (!bRead)
            return;
        QFETCH(int, iSeverity);
        QFETCH(int, iLine);
        QFETCH(int, iColumn);
        QFETCH(QString, Token);
        QFETCH(QString, Message);
        QFETCH(QString, File);
        QCOMPARE(int(Diagnostic.eSeverity), iSeverity);
        QCOMPARE(Diagnostic.iLine, iLine);
        QCOMPARE(Diagnostic.iColumn, iColumn);
        QCOMPARE(Diagnostic.Token, Token);
        QCOMPARE(Diagnostic.Message, Message);
        QCOMPARE(Diagnostic.File.AsWritten, File);
        QCOMPARE(Diagnostic.LogText, Line.trimmed());
    }

    // The log is read once into lines whose indices are the log view's blocks.
    void logStructure()
    {
        SCompileResult Result;
        Result.Output = CORVTString("Fragment Shader: Compile failed.\nERROR: 0:4: 'a' : bad\nWARNING: 0:2: w\n"
                                    "ERROR: 2 compilation errors.\n");
        ReadCompileLog(Result);
        // Four lines of text give five entries, because the line feed at the end opens an empty
        // last one. Dropping it would shift the count away from the blocks of a text view.
        QCOMPARE(Result.LogLines.size(), 5);
        QCOMPARE(Result.LogLines[0].eSeverity, eSeverityNone);
        QCOMPARE(Result.LogLines[1].iDiagnostic, 0);
        QCOMPARE(Result.LogLines[2].iDiagnostic, 1);
        QCOMPARE(Result.LogLines[3].eSeverity, eSeverityError); // coloured, yet no located diagnostic
        QCOMPARE(Result.LogLines[3].iDiagnostic, -1);
        QCOMPARE(Result.Diagnostics[1].iLogLine, 2);
        QCOMPARE(Result.ErrorCount(), 1);
        QCOMPARE(Result.WarningCount(), 1);
    }

    // The two disassembly forms: the operation listing (line, cycles, operation) and the kernels'
    // IR, which names the line after an instruction; both give each instruction its source line.
    void disassemblyLines()
    {
        QList<SCompileInstruction> Instructions;
        QList<SCompileFunctionCost> Functions;
        ParseDisassemblyText(QStringLiteral("; kernel\ndefine spir_kernel void @k() {\n"
                                            "  %3 = tail call i32 @id(i32 0), !dbg !16  ; line 3\n"
                                            "  store float %6, float* %4, !dbg !23  ; line 4\n  ret void\n}\n"),
                             0, SCompileSourceFile(), Instructions, Functions);
        // Only the two lines that end in a "; line N" note become instructions; the comment, the
        // define, "ret void" and the brace do not. The source line comes from that note, not from
        // the !dbg number: 3 and 4, not 16 and 23.
        QCOMPARE(Instructions.size(), 2);
        QCOMPARE(Instructions[0].iDisassemblyLine, 3);
        QCOMPARE(Instructions[0].iSourceLine, 3);
        QCOMPARE(Instructions[1].iSourceLine, 4);
        QVERIFY(!Instructions[1].bLeadingLine);

        // The lists from the first call are passed in again on purpose. The size is still 2
        // afterwards, so the parser replaces old contents and does not append to them.
        ParseDisassemblyText(
            QStringLiteral("line cycles operation\nfunction main:\n   7     -  t1 = call f t0    ; call, 40 "
                           "cycles\n   8     4  t2 = mul t1, k    ; arithmetic\n"),
            10, SCompileSourceFile(), Instructions, Functions);
        // A call line is an instruction of its line without cycles of its own ("-").
        QCOMPARE(Instructions.size(), 2);
        // The second argument is added to the listing's line numbers: 7 + 10 = 17 and 8 + 10 = 18.
        QCOMPARE(Instructions[0].iSourceLine, 17);
        QCOMPARE(Instructions[0].iCycles, -1);
        QCOMPARE(Instructions[1].iSourceLine, 18);
        QCOMPARE(Instructions[1].iCycles, 4);
        QVERIFY(Instructions[1].bLeadingLine);
        QCOMPARE(Functions.size(), 1);
        // The function's cost is the sum of its instructions' own cycles. The "-" of the call adds
        // nothing, and the 40 cycles named in its remark are not counted either, which leaves 4.
        QCOMPARE(Functions[0].iCycles, 4);
    }

    // Compiler bytes: valid UTF-8 is decoded as UTF-8, every other byte stands for its Latin-1 character.
    void decodesCompilerText_data()
    {
        QTest::addColumn<QByteArray>("Bytes");
        QTest::addColumn<QString>("Text");
        QTest::newRow("ascii") << QByteArray("ERROR: 0:1: x") << QStringLiteral("ERROR: 0:1: x");
        QTest::newRow("utf-8") << QByteArray("caf\xc3\xa9") << QString::fromUtf8("caf\xc3\xa9");
        QTest::newRow("stray latin-1 byte") << QByteArray("// caf\xe9 ok") << QString::fromLatin1("// caf\xe9 ok");
        // The choice is made per sequence, not for the whole text: the pair c3 a9 is decoded as
        // one character although the lone e9 later is not valid UTF-8.
        QTest::newRow("mixed") << QByteArray("\xc3\xa9 and \xe9")
                               << (QString::fromUtf8("\xc3\xa9") + " and " + QChar(0xe9));
        // The bytes e2 82 begin a three-byte sequence that never ends. Both are kept as single
        // characters, so no input is lost and no replacement character appears.
        QTest::newRow("truncated sequence at the end")
            << QByteArray("a\xe2\x82") << (QStringLiteral("a") + QChar(0xe2) + QChar(0x82));
        // The bytes c0 af would spell "/" in two bytes where one is enough. UTF-8 forbids such
        // forms, so each byte stands for itself.
        QTest::newRow("overlong form") << QByteArray("\xc0\xaf") << (QString(QChar(0xc0)) + QChar(0xaf));
    }
    void decodesCompilerText()
    {
        QFETCH(QByteArray, Bytes);
        QFETCH(QString, Text);
        QCOMPARE(DecodeCompilerText(Bytes), Text);
    }

    void textAfterMarker_data()
    {
        QTest::addColumn<QByteArray>("Output");
        QTest::addColumn<QByteArray>("Marker");
        QTest::addColumn<int>("Offset");
        QTest::addColumn<QByteArray>("Expected");
        QTest::newRow("success, no offset")
            << QByteArray("Success.\nWARNING: 0:3: 'x' : unused\n") << QByteArray("Success.\n") << 0
            << QByteArray("WARNING: 0:3: 'x' : unused\n");
        // The offset goes to the second number, the line, and never to the source number before
        // it: 0:3 becomes 0:43, 0:10 becomes 0:50 with no change in width, and 1:2 becomes 1:42.
        QTest::newRow("every diagnostic moved")
            << QByteArray("Compile failed.\nERROR: 0:3: a\nERROR: 0:10: b\nWARNING: 1:2: c\n")
            << QByteArray("Compile failed.\n") << 40
            << QByteArray("ERROR: 0:43: a\nERROR: 0:50: b\nWARNING: 1:42: c\n");
        QTest::newRow("text before the marker is left out")
            << QByteArray("ERROR: 0:1: early\nCompile failed.\nERROR: 0:2: late\n") << QByteArray("Compile failed.\n")
            << 5 << QByteArray("ERROR: 0:7: late\n");
        // The search stops at the first marker. A later copy of the same words is ordinary text
        // and is kept in the result.
        QTest::newRow("first marker counts") << QByteArray("Success.\none\nSuccess.\ntwo\n") << QByteArray("Success.\n")
                                             << 0 << QByteArray("one\nSuccess.\ntwo\n");
        QTest::newRow("no marker") << QByteArray("ERROR: 0:1: x\n") << QByteArray("Success.\n") << 3 << QByteArray();
        // The line feed belongs to the marker, so output that ends right after the words does not
        // match. The result is empty, just as when the marker is absent.
        QTest::newRow("failed marker without its line feed")
            << QByteArray("ERROR: 0:1: x\nCompile failed.") << QByteArray("Compile failed.\n") << 0 << QByteArray();
        // With offset 0 the digits are left as they are, even when no integer type could hold
        // them.
        QTest::newRow("huge line number kept without an offset")
            << QByteArray("Success.\nERROR: 0:99999999999999999999: x\n") << QByteArray("Success.\n") << 0
            << QByteArray("ERROR: 0:99999999999999999999: x\n");
        // The number is limited to 2147483647 before the offset 1 is added, giving 2147483648.
        // That sum no longer fits a signed 32-bit int, so the addition has to be done in a wider
        // type.
        QTest::newRow("huge line number saturates with an offset")
            << QByteArray("Success.\nERROR: 0:99999999999999999999: x\n") << QByteArray("Success.\n") << 1
            << QByteArray("ERROR: 0:2147483648: x\n");
        QTest::newRow("8-bit text passes unchanged")
            << QByteArray("Success.\nWARNING: 0:1: \xe9t\xe9\n") << QByteArray("Success.\n") << 10
            << QByteArray("WARNING: 0:11: \xe9t\xe9\n");
        QTest::newRow("lower-case words are not diagnostics")
            << QByteArray("Success.\nerror: 0:1: x\n") << QByteArray("Success.\n") << 10
            << QByteArray("error: 0:1: x\n");
    }
    void textAfterMarker()
    {
        QFETCH(QByteArray, Output);
        QFETCH(QByteArray, Marker);
        QFETCH(int, Offset);
        QFETCH(QByteArray, Expected);
        // The length is passed explicitly, and the result is compared as raw bytes with its own
        // size. No text decoding takes part, so the 8-bit row checks the exact bytes.
        const CORVTString Text = CompilerTextAfterMarker(CORVTString(Output.constData(), uint32_t(Output.size())),
                                                         Marker.constData(), Offset);
        QCOMPARE(QByteArray(Text.c_str(), int(Text.size())), Expected);
    }

    void profileText_data()
    {
        QTest::addColumn<QString>("Text");
        QTest::addColumn<int>("Offset");
        QTest::addColumn<int>("DocumentLines");
        QTest::addColumn<QList<int>>("Before");
        QTest::addColumn<QList<int>>("After");
        QTest::addColumn<int>("Total");
        QTest::addColumn<int>("Pell");
        QTest::addColumn<QList<int>>("Calls");
        QTest::newRow("first count of a line wins")
            << "line: 5, count: 11\nline: 3, count: 7\nline: 5, count: 99\nPell generated instructions = 30\n"
            << 0 << 10 << QList<int>{} << QList<int>{-1, -1, 7, -1, 11} << 18 << 30 << QList<int>{};
        QTest::newRow("moved by the offset")
            << "line: 1, count: 2\n"
            << 40 << 100 << QList<int>{} << (QList<int>(40, -1) << 2) << 2 << -1 << QList<int>{};
        QTest::newRow("line 0 and lines past the document ignored")
            << "line: 0, count: 4\nline: 2, count: 6\nline: 11, count: 8\nline: 4294967296, count: 1\n"
            << 0 << 10 << QList<int>{} << QList<int>{-1, 6} << 6 << -1 << QList<int>{};
        QTest::newRow("earlier shaders' entries are kept")
            << "line: 2, count: 9\nline: 1, count: 3\n"
            << 0 << 10 << QList<int>{-1, 5} << QList<int>{3, 5} << 3 << -1 << QList<int>{};
        QTest::newRow("call lines apart, never in the total")
            << "line: 3, count: 4\nline: 5, count: 40, call\nline: 6, count: 9, call, file: lib/a.glsl\n"
               "line: 7, count: 2, file: lib/a.glsl\nline: 8, count: 1\n"
            << 0 << 10 << QList<int>{} << QList<int>{-1, -1, 4, -1, -1, -1, -1, 1} << 5 << -1
            << QList<int>{-1, -1, -1, -1, 40};
        QTest::newRow("nothing to read") << "no entries here\n"
                                         << 0 << 10 << QList<int>{} << QList<int>{} << 0 << -1 << QList<int>{};
    }
    void profileText()
    {
        QFETCH(QString, Text);
        QFETCH(int, Offset);
        QFETCH(int, DocumentLines);
        QFETCH(QList<int>, Before);
        QFETCH(QList<int>, After);
        QFETCH(int, Total);
        QFETCH(int, Pell);
        QFETCH(QList<int>, Calls);
        CORVTArray<int> Cycles = ToArray(Before);
        CORVTArray<int> CallCycles;
        // Starts at a value that no row expects. The rows expecting -1 therefore prove that the
        // parser sets it even when the text has no such line.
        int iPell = 12345;
        // The parse has to come first: it fills Cycles, CallCycles and iPell, which the
        // comparisons below read.
        QCOMPARE(ParseProfileText(Text, Offset, DocumentLines, Cycles, iPell, &CallCycles), Total);
        QCOMPARE(ToList(Cycles), After);
        QCOMPARE(ToList(CallCycles), Calls);
        QCOMPARE(iPell, Pell);
    }

    void performanceEstimate_data()
    {
        QTest::addColumn<QString>("Output");
        QTest::addColumn<float>("Cycles");
        QTest::addColumn<float>("Worst");
        QTest::addColumn<int>("Registers");
        QTest::addColumn<int>("Attributes");
        QTest::addColumn<int>("TextureReads");
        // A label is matched together with the blanks that pad it, and the number may follow
        // directly, as in "reads:1". A single cycle count leaves the worst case at -1, the mark
        // for a value that was not read.
        QTest::newRow("single count")
            << "Performance estimate\nCycle count:                12\nTemporary registers used:   3\n"
               "Primary attributes used:    2\nNon-dependent texture reads:1\n"
            << 12.0f << -1.0f << 3 << 2 << 1;
        // The average goes into the same field as a single count, so EmulatedCycles is filled by
        // either form.
        QTest::newRow("average and worst") << "Average cycle count:        4\nWorst   cycle count:        17\n"
                                           << 4.0f << 17.0f << -1 << -1 << -1;
        // The worst line is present, yet its 9 is not reported: once "Cycle count" is found, the
        // average and worst pair is not used.
        QTest::newRow("a single count hides the worst case")
            << "Cycle count:                7\nWorst   cycle count:        9\n"
            << 7.0f << -1.0f << -1 << -1 << -1;
        // One blank after the colon is not the padding the reader looks for, so both values stay
        // at -1. Changing the padding in the text or in the reader alone would lose the estimate
        // without an error.
        QTest::newRow("other spacing is not read") << "Cycle count: 7\nTemporary registers used: 3\n"
                                                   << -1.0f << -1.0f << -1 << -1 << -1;
    }
    void performanceEstimate()
    {
        QFETCH(QString, Output);
        QFETCH(float, Cycles);
        QFETCH(float, Worst);
        QFETCH(int, Registers);
        QFETCH(int, Attributes);
        QFETCH(int, TextureReads);
        SCompileResult::SProfile Profile;
        ParsePerformanceEstimate(Output, Profile);
        QCOMPARE(Profile.EmulatedCycles, Cycles);
        QCOMPARE(Profile.EmulatedCyclesWorst, Worst);
        QCOMPARE(Profile.TemporaryRegisters, Registers);
        QCOMPARE(Profile.PrimaryAttributes, Attributes);
        QCOMPARE(Profile.NonDependentTextureReads, TextureReads);
        // The estimate text has no per-line cycles, so this total must remain at -1 in every row.
        QCOMPARE(Profile.PerLineCycleTotal, -1);
    }
};

// Builds a main function without an application object, which is enough because these tests only
// call parsers and need no event loop. The moc include has to follow the class, since a Q_OBJECT
// class defined in a .cpp file gets its meta-object code from there.
QTEST_APPLESS_MAIN(TestCompileOutput)
#include "tst_compile_output.moc"
