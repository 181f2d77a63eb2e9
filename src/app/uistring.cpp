/*
 * Serves fixed interface texts by index, as a Qt string or as UTF-8 bytes, both made from the same
 * array of literals. The first valid lookup converts the whole array, and later ones return
 * references into the finished table, so no text is converted or copied per call. An index past
 * the end is logged and answered with a static empty value, so the returned reference has an
 * object behind it in that case too.
 */
#include "app/uistring.h"

#include <QList>

#include "app/applog.h"

namespace
{

// The position here is the index callers pass, so entries must not be reordered: the two "Compile"
// texts are separate entries, 6 and 8. Too many literals fail to compile, but too few would leave
// null pointers at the end, which show up as empty texts.
const char* const kEnglish[UIStringCount] = {
    "Tarn ASM",
    "Browse...",
    "Cancel",
    "Close tabs with middle mouse button",
    "Col",
    "Command Line",
    "Compile",
    "Compiler Settings",
    "Compile",
    "Compile Options",
    "Compile shaders in background when possible",
    "Custom Commandline",
    "Directory",
    "Disable warnings (-nowarn)",
    "The document has been modified.",
    "Editor Colours",
    "Editor Settings",
    "Enable Tarn ASM (-genexthwcode)",
    "Enable performance simulation (-perfsim)",
    "Generate per-line cycle counts (-profile)",
    "General",
    "Invalid commandline",
    "Input/Output Error",
    "Line",
    "OK",
    "Open File",
    "Output",
    "Output directory",
    "Output",
    "Preferences",
    "Print Shader",
    "Profile",
    "Save As",
    "Save session on exit and reload on start",
    "Select Directory",
    "Show Tarn ASM",
    "Show Compile Output",
    "Show Profile",
    "Source directory",
    "Source filename",
    "Source filename without extension",
    "Type",
    "The document has unsaved changes.\nCompilation output will not reflect the current document.",
    "Do you want to save your changes?",
};

// Texts and Bytes are filled in the same loop, so one index means the same entry in both.
struct STable
{
    QString Language;
    QList<QString> Texts;
    QList<QByteArray> Bytes;

    STable() : Language(QStringLiteral("English"))
    {
        Texts.reserve(UIStringCount);
        Bytes.reserve(UIStringCount);
        for (const char* pText : kEnglish)
        {
            Bytes.append(QByteArray(pText));
            Texts.append(QString::fromUtf8(pText));
        }
    }
};

// Built on first use; the function-local static makes that safe from any thread.
const STable& Table()
{
    static const STable Instance;
    return Instance;
}

} // namespace

const QString& GetUIString(unsigned int uiIndex)
{
    static const QString Empty;
    if (uiIndex >= UIStringCount)
    {
        qCWarning(lcApp) << "no user-interface text with index" << uiIndex;
        return Empty;
    }
    return Table().Texts[uiIndex];
}

const QByteArray& GetUIStringUTF8(unsigned int uiIndex)
{
    static const QByteArray Empty;
    if (uiIndex >= UIStringCount)
    {
        qCWarning(lcApp) << "no user-interface text with index" << uiIndex;
        return Empty;
    }
    return Table().Bytes[uiIndex];
}

const QString& GetUILanguageName()
{
    return Table().Language;
}
