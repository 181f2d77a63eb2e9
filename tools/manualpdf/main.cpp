// Renders the user manual from its Markdown source into a PDF, with Qt's own text layout, so the
// build needs nothing beyond Qt. Images are looked up relative to the source file.
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>
#include <QUrl>
#include <cstdio>

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication App(argc, argv);
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: manualpdf <manual.md> <output.pdf>\n");
        return 2;
    }
    const QString Source = QString::fromLocal8Bit(argv[1]);
    const QString Target = QString::fromLocal8Bit(argv[2]);
    QFile In(Source);
    if (!In.open(QIODevice::ReadOnly))
    {
        std::fprintf(stderr, "manualpdf: cannot read %s: %s\n", argv[1], qPrintable(In.errorString()));
        return 1;
    }
    QTextDocument Doc;
    Doc.setBaseUrl(QUrl::fromLocalFile(QFileInfo(Source).absolutePath() + QLatin1Char('/')));
    Doc.setDefaultStyleSheet(QStringLiteral("h1 { color: #1b3a6b; } h2 { color: #1b3a6b; } "
                                            "code { font-family: monospace; }"));
    QFont Body(QStringLiteral("DejaVu Sans"));
    Body.setPointSizeF(10.5);
    Doc.setDefaultFont(Body);
    Doc.setMarkdown(QString::fromUtf8(In.readAll()));

    // Written next to the target and renamed, so a failed run never leaves half a manual behind.
    const QString Temporary = Target + QStringLiteral(".part");
    {
        QPdfWriter Writer(Temporary);
        Writer.setTitle(QStringLiteral("ORVShaderEditor User Manual"));
        Writer.setCreator(QStringLiteral("ORVShaderEditor"));
        Writer.setPageSize(QPageSize(QPageSize::A4));
        Writer.setPageMargins(QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter);
        Writer.setResolution(150);
        Doc.setPageSize(QSizeF(Writer.width(), Writer.height()));
        // Large screenshots are scaled down to the text width.
        Doc.setTextWidth(Writer.width());
        Doc.print(&Writer);
    }
    QFile::remove(Target);
    if (!QFile::rename(Temporary, Target))
    {
        std::fprintf(stderr, "manualpdf: cannot write %s\n", argv[2]);
        QFile::remove(Temporary);
        return 1;
    }
    return 0;
}
