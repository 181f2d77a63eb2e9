// Renders the user manual from its Markdown source into a PDF, with Qt's own text layout, so the
// build needs nothing beyond Qt. Images are looked up relative to the source file; a picture that
// cannot be loaded fails the run rather than leaving a hole in the manual. With a third argument it
// writes a Makefile-style depfile naming the source and every picture, so the build renders the
// manual again when any of them changes.
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLoggingCategory>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>
#include <cstdio>

Q_LOGGING_CATEGORY(lcManualPdf, "orv.tools.manualpdf", QtInfoMsg)

namespace
{
// The local files of every image the document shows, in order of appearance.
QStringList ImageFiles(const QTextDocument& Doc)
{
    QStringList Files;
    for (QTextBlock Block = Doc.begin(); Block.isValid(); Block = Block.next())
    {
        for (auto It = Block.begin(); !It.atEnd(); ++It)
        {
            const QTextCharFormat Format = It.fragment().charFormat();
            if (!Format.isImageFormat())
                continue;
            const QUrl Url = Doc.baseUrl().resolved(QUrl(Format.toImageFormat().name()));
            const QString File = Url.isLocalFile() ? Url.toLocalFile() : Url.toString();
            if (!Files.contains(File))
                Files.append(File);
        }
    }
    return Files;
}

// Make's quoting of a path in a depfile: blanks and "#" escaped with a backslash, "$" doubled.
QByteArray DepfilePath(const QString& Path)
{
    QByteArray Out;
    for (const char c : QFile::encodeName(QFileInfo(Path).absoluteFilePath()))
    {
        if (c == ' ' || c == '#' || c == '\\')
            Out += '\\';
        if (c == '$')
            Out += '$';
        Out += c;
    }
    return Out;
}

bool WriteDepfile(const QString& DepfileName, const QString& Target, const QStringList& Inputs)
{
    QSaveFile Out(DepfileName);
    if (!Out.open(QIODevice::WriteOnly))
        return false;
    QByteArray Text = DepfilePath(Target) + ':';
    for (const QString& Input : Inputs)
        Text += " \\\n  " + DepfilePath(Input);
    Text += '\n';
    Out.write(Text);
    return Out.commit();
}
} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication App(argc, argv);
    if (argc != 3 && argc != 4)
    {
        std::fprintf(stderr, "usage: manualpdf <manual.md> <output.pdf> [<depfile>]\n");
        return 2;
    }
    const QString Source = QString::fromLocal8Bit(argv[1]);
    const QString Target = QString::fromLocal8Bit(argv[2]);
    QFile In(Source);
    if (!In.open(QIODevice::ReadOnly))
    {
        qCCritical(lcManualPdf, "cannot read %s: %s", argv[1], qPrintable(In.errorString()));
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

    const QStringList Images = ImageFiles(Doc);
    bool bImagesOk = true;
    for (const QString& Image : Images)
    {
        if (QImage(Image).isNull())
        {
            qCCritical(lcManualPdf, "%s shows %s, which cannot be loaded", argv[1], qPrintable(Image));
            bImagesOk = false;
        }
    }
    if (!bImagesOk)
        return 1;
    qCDebug(lcManualPdf) << "rendering" << Source << "with" << Images.size() << "pictures";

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
        qCDebug(lcManualPdf) << Doc.pageCount() << "pages";
    }
    QFile::remove(Target);
    if (!QFile::rename(Temporary, Target))
    {
        qCCritical(lcManualPdf, "cannot write %s", argv[2]);
        QFile::remove(Temporary);
        return 1;
    }
    if (argc == 4 && !WriteDepfile(QString::fromLocal8Bit(argv[3]), Target, QStringList{Source} + Images))
    {
        qCCritical(lcManualPdf, "cannot write %s", argv[3]);
        return 1;
    }
    return 0;
}
