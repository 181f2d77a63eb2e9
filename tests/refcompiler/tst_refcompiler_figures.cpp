// The figures a shader developer reads: non-dependent texture reads by the rule of the cost model
// (every read site whose coordinate does not come from another read, a read in a loop once),
// call lines marked with their callees' cost, split statements booked on their own lines, folded
// declarations shown as 0, and the same operation listing for desktop GLSL as for GLSL ES.
#include "refcompilerrun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

const QByteArray kHeader = "#version 330\n"
                           "in vec2 uv;\n"
                           "uniform sampler2D t0;\n"
                           "uniform sampler2D t1;\n"
                           "uniform vec2 uOffset;\n"
                           "uniform float k;\n"
                           "out vec4 c;\n";

} // namespace

class TestRefCompilerFigures : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    RefCompilerRun Compile(const QByteArray& source, const QString& program = QStringLiteral("glslcompiler_lark1"))
    {
        const QString path = m_dir.filePath(QStringLiteral("shader.frag"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(source) != source.size())
            return {};
        file.close();
        const QString base = m_dir.filePath(QStringLiteral("out"));
        return RunRefCompiler(RefCompilerPath(program), {path, base, "-f", "-profile", "-perfsim", "-disasm"}, base);
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Expected counts written from the rule, one shader per way of reading a texture.
    void nonDependentTextureReads_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("reads");
        QTest::newRow("input as it arrives") << QByteArray("void main() { c = texture(t0, uv); }") << 1;
        QTest::newRow("scaled input") << QByteArray("void main() { c = texture(t1, uv * 2.0); }") << 1;
        QTest::newRow("swizzled input") << QByteArray("void main() { c = texture(t0, uv.yx); }") << 1;
        QTest::newRow("eight reads at uv + constant")
            << QByteArray("void main() {\n vec4 s = vec4(0.0);\n"
                          " s += texture(t0, uv + vec2(0.01, 0.0)); s += texture(t0, uv + vec2(-0.01, 0.0));\n"
                          " s += texture(t0, uv + vec2(0.0, 0.01)); s += texture(t0, uv + vec2(0.0, -0.01));\n"
                          " s += texture(t0, uv + vec2(0.02, 0.0)); s += texture(t0, uv + vec2(-0.02, 0.0));\n"
                          " s += texture(t0, uv + vec2(0.0, 0.02)); s += texture(t0, uv + vec2(0.0, -0.02));\n"
                          " c = s * 0.125;\n}")
            << 8;
        QTest::newRow("textureProj") << QByteArray("void main() { c = textureProj(t0, vec3(uv, 1.0)); }") << 1;
        QTest::newRow("texelFetch at a constant coordinate")
            << QByteArray("void main() { c = texelFetch(t0, ivec2(3, 4), 0); }") << 1;
        QTest::newRow("a read in a loop counts once")
            << QByteArray("void main() {\n vec4 s = vec4(0.0);\n"
                          " for (int i = 0; i < 4; i++)\n  s += texture(t0, uv + float(i) * 0.1);\n c = s;\n}")
            << 1;
        QTest::newRow("coordinate from a read")
            << QByteArray("void main() { vec4 a = texture(t0, uv); c = texture(t1, a.xy); }") << 1;
        QTest::newRow("chain of three reads")
            << QByteArray("void main() {\n vec4 a = texture(t0, uv);\n vec4 b = texture(t1, a.xy);\n"
                          " c = texture(t0, b.zw);\n}")
            << 1;
        QTest::newRow("offset computed from a read")
            << QByteArray("void main() { vec2 o = texture(t0, uv).rg * 0.1; c = texture(t1, uv + o); }") << 1;
        QTest::newRow("uniform coordinate; a size query reads nothing")
            << QByteArray("void main() { ivec2 s = textureSize(t0, 0); c = texture(t0, uOffset) + vec4(s.x); }") << 1;
        QTest::newRow("one read site in a function called twice")
            << QByteArray("vec4 tap(vec2 p) { return texture(t0, p); }\n"
                          "void main() { c = tap(uv) + tap(uv * 0.5); }")
            << 1;
        QTest::newRow("coordinate from a function that reads")
            << QByteArray("vec2 warp(vec2 p) { return texture(t0, p).xy; }\n"
                          "void main() { c = texture(t1, warp(uv)); }")
            << 1;
    }

    void nonDependentTextureReads()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, reads);
        const RefCompilerRun run = Compile(kHeader + body + "\n");
        QVERIFY2(run.output.startsWith(QStringLiteral("Success.\n")), qPrintable(run.output));
        QCOMPARE(run.Statistic(kTextureReads), reads);
    }

    // A line that only calls shows the callee's cost for its calls, marked; the callee's own
    // lines keep theirs, and the main file's total counts each cycle once.
    void callLines()
    {
        const QByteArray source = kHeader +                      // lines 1-7
                                  "float shade(vec2 p)\n"        // 8
                                  "{\n"                          // 9
                                  "    return sin(p.x) * p.y;\n" // 10
                                  "}\n"                          // 11
                                  "void main()\n"                // 12
                                  "{\n"                          // 13
                                  "    float a = shade(uv);\n"   // 14
                                  "    float b = 0.0;\n"         // 15
                                  "    for (int i = 0; i < 4; i++)\n"
                                  "        b += shade(uv);\n" // 17
                                  "    c = vec4(a + b);\n"    // 18
                                  "}\n";
        const RefCompilerRun run = Compile(source);
        QVERIFY2(run.output.startsWith(QStringLiteral("Success.\n")), qPrintable(run.output));
        // Lark 1 (scalar): sin 4, mul 1, the returned value 1: 6 cycles a call, 5 calls.
        QMap<int, int> calls;
        for (const ProfileEntry& entry : run.ProfileEntries())
            if (entry.call)
                calls.insert(entry.line, entry.count);
        QCOMPARE(calls, (QMap<int, int>{{14, 6}}));
        const QMap<int, int> own = run.ProfileLines();
        QCOMPARE(own.value(10), 30);
        // "b += shade(uv)" adds as well, so it is the line's own cost, not a call entry.
        QCOMPARE(own.value(17), 4);
        QVERIFY(!own.contains(14));
        QVERIFY2(run.disasm.contains(QStringLiteral("a = call shade uv    ; call, 6 cycles\n")),
                 qPrintable(run.disasm));
        QVERIFY(run.prof.contains(QStringLiteral("line: 14, count: 6, call\n")));
    }

    // Every operation is booked on a line that holds it; a folded declaration shows 0.
    void splitStatementsAndFoldedDeclarations()
    {
        const QByteArray source = kHeader +                               // lines 1-7
                                  "void main()\n"                         // 8
                                  "{\n"                                   // 9
                                  "    const float two = 2.0 * 1.0;\n"    // 10
                                  "    vec4 col = vec4(sin(uv.x),\n"      // 11
                                  "                    uv.y,\n"           // 12
                                  "                    two,\n"            // 13
                                  "                    1.0);\n"           // 14
                                  "    float v = uv.x\n"                  // 15
                                  "            * uv.y\n"                  // 16
                                  "            + k;\n"                    // 17
                                  "    /* const float folded = 1.0; */\n" // 18
                                  "    c = col * v;\n"                    // 19
                                  "}\n";
        const RefCompilerRun run = Compile(source);
        QVERIFY2(run.output.startsWith(QStringLiteral("Success.\n")), qPrintable(run.output));
        // Lark 1: sin 4 and the four-component construct 4 on the line where the call starts;
        // the multiply and the add where their operators stand; col * v four multiplies and
        // the write of the output.
        QCOMPARE(run.ProfileLines(), (QMap<int, int>{{10, 0}, {11, 8}, {16, 1}, {17, 1}, {19, 4}}));
    }

    // Desktop GLSL and GLSL ES give the same listing of operations with their source lines.
    void desktopOperationList()
    {
        // Desktop GLSL accepts the precision statement too, so both sources have the same lines.
        const QByteArray body = "precision mediump float;\nin vec2 uv;\nuniform sampler2D tex;\nout vec4 c;\n"
                                "void main()\n{\n    vec4 s = texture(tex, uv * 2.0);\n    c = s * 0.5;\n}\n";
        const RefCompilerRun desktop = Compile("#version 330\n" + body);
        const RefCompilerRun es = Compile("#version 300 es\n" + body);
        QVERIFY2(desktop.output.startsWith(QStringLiteral("Success.\n")), qPrintable(desktop.output));
        QVERIFY2(es.output.startsWith(QStringLiteral("Success.\n")), qPrintable(es.output));
        QVERIFY2(desktop.disasm.startsWith(
                     QStringLiteral("; Orvane Lark 1 reference compiler, fragment shader, GLSL 330\n")),
                 qPrintable(desktop.disasm));
        QVERIFY(!desktop.disasm.contains(QStringLiteral("OpLine")));
        // Lark 1: a two-component multiply, a sample, a four-component multiply into the output.
        const QString expected = QStringLiteral("function main:\n"
                                                "   8     2  t0 = mul uv, 2    ; arithmetic\n"
                                                "   8     8  s = texture tex, t0    ; texture\n"
                                                "   9     4  c = mul s, 0.5    ; arithmetic\n");
        const QString function = desktop.disasm.mid(desktop.disasm.indexOf(QStringLiteral("function main:")));
        QCOMPARE(function, expected);
        QCOMPARE(es.disasm.mid(es.disasm.indexOf(QStringLiteral("function main:"))), expected);
    }
};

QTEST_GUILESS_MAIN(TestRefCompilerFigures)
#include "tst_refcompiler_figures.moc"
