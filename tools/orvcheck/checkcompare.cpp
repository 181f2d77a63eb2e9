/*
 * Turns check results into two kinds of comparison. ModelsTable and JsonModels set the results of
 * several GPU models side by side, as text or as JSON, while CompareWithBaseline sets a run
 * against a stored report that ReadBaseline has loaded beforehand. Both bring fresh results into
 * the JSON form of checkreport first, so that new and stored figures share their keys and Value
 * can read either. Throughout, -1 stands for a figure that is not reported. Growth beyond the
 * limit is only collected as messages in Increases; acting on it is left to the caller.
 */
#include "checkcompare.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

#include <cmath>

#include "checkreport.h"
#include "compile/baseline.h"
#include "views/profilefigures.h"

namespace
{
// Ties the JSON key of a figure to the enumerator that yields its caption in the printed tables.
struct SField
{
    // Must equal a key that JsonShader writes. Value gives -1 for an unknown key, so a misspelt
    // one would show up only as a figure that is not reported.
    const char* pKey;
    EProfileFigure eFigure;
};

// The figures compared, as the report names them and the Profile dock captions them.
constexpr SField kFields[] = {
    {"emulatedCycles", eFigureEmulatedCycles},       {"emulatedCyclesWorst", eFigureEmulatedCyclesWorst},
    {"perLineCycleTotal", eFigurePerLineCycleTotal}, {"temporaryRegisters", eFigureTemporaryRegisters},
    {"primaryAttributes", eFigurePrimaryAttributes}, {"nonDependentTextureReads", eFigureNonDependentTextureReads},
    {"pellInstructions", eFigurePellInstructions},
};

// A missing key, a null and a text all give -1. Figure in checkreport writes null for a negative
// figure, so "not reported" survives being saved and read back.
double Value(const QJsonObject& Shader, const char* pKey)
{
    const QJsonValue Item = Shader.value(QLatin1String(pKey));
    return Item.isDouble() ? Item.toDouble() : -1;
}

// Keeps six significant digits: 1234.5 stays as it is, while 1234567 becomes 1.23457e+06.
QString Number(double dValue)
{
    return dValue >= 0 ? QString::number(dValue, 'g', 6) : ProfileFigureNotReported();
}

// The worst-case figure of a shader; its cycle count when it has none.
double WorstCase(const QJsonObject& Shader)
{
    // A worst case of 0 counts as none too, and the cycle count steps in. The result is -1 when
    // that is missing as well, which keeps the shader out of the limit check.
    const double dWorst = Value(Shader, "emulatedCyclesWorst");
    return dWorst > 0 ? dWorst : Value(Shader, "emulatedCycles");
}

QString FileOf(const QJsonObject& File)
{
    return File.value(QStringLiteral("file")).toString();
}

// Resolves a relative path against the current folder and removes its . and .. parts, so that two
// spellings of one path compare equal as text.
QString CleanAbsolute(const QString& Path)
{
    return QDir::cleanPath(QFileInfo(Path).absoluteFilePath());
}

// The baseline's entry for a file: the path as given, then the path relative to the baseline's
// folder, then the file name; each entry serves one file only.
int MatchFile(const QJsonArray& Files, QList<bool>& Used, const QString& Path, const QString& BaselineFolder)
{
    for (int i = 0; i < Files.size(); ++i)
        if (!Used[i] && FileOf(Files[i].toObject()) == Path)
            return i;
    // Lets a run from another folder find its entry: a baseline in /b that lists a/x.frag matches
    // x.frag checked from within /b/a, since both become /b/a/x.frag. QDir::filePath leaves an
    // absolute path in the baseline as it is.
    const QString Absolute = CleanAbsolute(Path);
    for (int i = 0; i < Files.size(); ++i)
        if (!Used[i] && CleanAbsolute(QDir(BaselineFolder).filePath(FileOf(Files[i].toObject()))) == Absolute)
            return i;
    // The loosest match, for a tree that has moved: old/x.frag and new/x.frag meet here. Among
    // several free entries of that name the first one in the baseline is taken.
    const QString Name = QFileInfo(Path).fileName();
    for (int i = 0; i < Files.size(); ++i)
        if (!Used[i] && QFileInfo(FileOf(Files[i].toObject())).fileName() == Name)
            return i;
    return -1;
}

QString ShaderKey(const QJsonObject& Shader)
{
    return Shader.value(QStringLiteral("name")).toString();
}

// Empty when either side is not reported. Otherwise the text is two spaces and a bracketed part;
// the Increases message strips exactly those again, so the two must change together.
QString ChangeText(double dNew, double dOld)
{
    if (dNew < 0 || dOld < 0)
        return QString();
    const QString Change = FigureChangeText(dNew, dOld);
    if (Change.isEmpty())
        return QStringLiteral("  (unchanged)");
    // The percentage needs a positive old value to divide by. From 100 to 120 gives +20.0%, from
    // 100 to 95 gives -5.0%: the minus comes with the number, so only the plus is added.
    if (dOld > 0)
        return QStringLiteral("  (%1, %2%3%)")
            .arg(Change, dNew > dOld ? QStringLiteral("+") : QString(),
                 QString::number((dNew - dOld) * 100.0 / dOld, 'f', 1));
    return QStringLiteral("  (%1)").arg(Change);
}

// Reads the lineCycles array in the form JsonFileReport writes, keyed by the 1-based line number.
// A line without an entry stays absent from the map, and one listed twice keeps its last value.
QMap<int, int> LineCycles(const QJsonObject& File)
{
    QMap<int, int> Lines;
    for (const QJsonValue& Entry : File.value(QStringLiteral("lineCycles")).toArray())
        Lines.insert(Entry.toObject().value(QStringLiteral("line")).toInt(),
                     Entry.toObject().value(QStringLiteral("cycles")).toInt());
    return Lines;
}
} // namespace

QString ModelsTable(const QList<SModelCheck>& Models)
{
    // Shaders by name over all models, in the order they first appear.
    QStringList Shaders;
    for (const SModelCheck& Model : Models)
        for (uint32_t i = 0; i < Model.Check.Result.Profiles.GetSize(); ++i)
        {
            // Decoded just as JsonShader decodes it, because the rows below find a shader by
            // comparing this text with the name in the JSON.
            const QString Name = DecodeCompilerText(Model.Check.Result.Profiles[i].Name);
            if (!Shaders.contains(Name))
                Shaders.append(Name);
        }

    QList<QStringList> Rows;
    QStringList Header{QStringLiteral("All models:")};
    for (const SModelCheck& Model : Models)
        Header.append(Model.Model);
    Rows.append(Header);
    QStringList Status{QStringLiteral("Compiled:")};
    for (const SModelCheck& Model : Models)
        Status.append(!Model.Error.isEmpty() ? QStringLiteral("not run")
                      : Model.Check.eOutcome == SFileCheck::eCompiled && Model.Check.bCompiled ? QStringLiteral("yes")
                                                                                               : QStringLiteral("no"));
    Rows.append(Status);
    for (const QString& Shader : Shaders)
    {
        if (Shaders.size() > 1)
            Rows.append(QStringList{Shader});
        for (const SField& Field : kFields)
        {
            QStringList Row{ProfileFigureCaption(Field.eFigure)};
            for (const SModelCheck& Model : Models)
            {
                // Stays in place when the model has no shader of this name, so that every figure
                // row has one cell per model and the columns line up.
                QString Text = ProfileFigureNotReported();
                const QJsonArray Figures = JsonShaders(Model.Check.Result);
                for (const QJsonValue& Item : Figures)
                    if (ShaderKey(Item.toObject()) == Shader)
                        Text = Number(Value(Item.toObject(), Field.pKey));
                Row.append(Text);
            }
            Rows.append(Row);
        }
    }
    // Columns as wide as their widest cell; the captions left-aligned, the figures right-aligned.
    QList<int> Widths;
    for (const QStringList& Row : Rows)
        for (int i = 0; i < Row.size(); ++i)
        {
            if (Widths.size() <= i)
                Widths.append(0);
            // A row of one cell is a shader heading. It is not measured, so a long name runs past
            // the first column instead of pushing the figures to the right.
            if (Row.size() > 1 || i > 0)
                Widths[i] = std::max(Widths[i], int(Row[i].size()));
        }
    QString Text;
    for (const QStringList& Row : Rows)
    {
        QString Line;
        // Justifying pads but does not cut. Where 1204 is the widest cell of a column, 98 gets two
        // spaces of padding besides the two that part the columns.
        for (int i = 0; i < Row.size(); ++i)
            Line += i == 0 ? Row[i].leftJustified(Widths[0]) : QStringLiteral("  ") + Row[i].rightJustified(Widths[i]);
        Text += Line.trimmed().isEmpty() ? QString() : Line + QLatin1Char('\n');
    }
    return Text;
}

// An entry carries either error or shaders. So compiled being false without an error means that
// the compiler ran but the file did not compile.
QJsonArray JsonModels(const QList<SModelCheck>& Models)
{
    QJsonArray Array;
    for (const SModelCheck& Model : Models)
    {
        QJsonObject Entry;
        Entry.insert(QStringLiteral("model"), Model.Model);
        Entry.insert(QStringLiteral("compilerPath"), Model.CompilerPath);
        if (!Model.Error.isEmpty())
        {
            Entry.insert(QStringLiteral("compiled"), false);
            Entry.insert(QStringLiteral("error"), Model.Error);
        }
        else
        {
            Entry.insert(QStringLiteral("compiled"),
                         Model.Check.eOutcome == SFileCheck::eCompiled && Model.Check.bCompiled);
            Entry.insert(QStringLiteral("shaders"), JsonShaders(Model.Check.Result));
        }
        Array.append(Entry);
    }
    return Array;
}

// Report is set only on success, Error only on failure. The check goes no deeper than an object
// with a files array; an entry that is no object is read later as an empty one.
bool ReadBaseline(const QString& Path, QJsonObject& Report, QString& Error)
{
    QFile File(Path);
    if (!File.open(QIODevice::ReadOnly))
    {
        Error = QStringLiteral("cannot read the baseline %1: %2").arg(Path, File.errorString());
        return false;
    }
    QJsonParseError Parse;
    const QJsonDocument Document = QJsonDocument::fromJson(File.readAll(), &Parse);
    if (Parse.error != QJsonParseError::NoError || !Document.isObject() ||
        !Document.object().value(QStringLiteral("files")).isArray())
    {
        // The parser's message and offset are added for broken JSON only; valid JSON of another
        // shape has no position to point at.
        Error = QStringLiteral("the baseline %1 is no report written by orvcheck --json%2")
                    .arg(Path, Parse.error != QJsonParseError::NoError
                                   ? QStringLiteral(" (%1 at offset %2)").arg(Parse.errorString()).arg(Parse.offset)
                                   : QString());
        return false;
    }
    Report = Document.object();
    return true;
}

SBaselineComparison CompareWithBaseline(const QJsonObject& Baseline, const QString& BaselinePath,
                                        const QList<SFileCheck>& Checks, bool bCycles, double dFailPercent)
{
    SBaselineComparison Comparison;
    const QJsonArray Files = Baseline.value(QStringLiteral("files")).toArray();
    QList<bool> Used(Files.size(), false);
    const QString Folder = QFileInfo(BaselinePath).absolutePath();
    QString& Text = Comparison.Text;
    Text = QStringLiteral("Compared with the baseline %1:\n").arg(BaselinePath);

    for (const SFileCheck& Check : Checks)
    {
        if (Check.eOutcome == SFileCheck::eUnreadable || Check.eOutcome == SFileCheck::eInterrupted)
            continue;
        const int iFile = MatchFile(Files, Used, Check.Path, Folder);
        if (iFile < 0)
        {
            Text += QStringLiteral("\n%1: added (not in the baseline)\n").arg(Check.Path);
            continue;
        }
        Used[iFile] = true;
        const QJsonObject OldFile = Files[iFile].toObject();
        // The baseline's own path is shown when it differs, so the reader can see which entry a
        // looser match has picked.
        Text += FileOf(OldFile) == Check.Path
                    ? QStringLiteral("\n%1\n").arg(Check.Path)
                    : QStringLiteral("\n%1 (baseline: %2)\n").arg(Check.Path, FileOf(OldFile));

        const QJsonArray OldShaders = OldFile.value(QStringLiteral("shaders")).toArray();
        const QJsonArray NewShaders = JsonShaders(Check.Result);
        QList<bool> OldUsed(OldShaders.size(), false);
        for (const QJsonValue& NewItem : NewShaders)
        {
            const QJsonObject New = NewItem.toObject();
            int iOld = -1;
            // Stops at the first free shader of that name, so two shaders sharing a name are
            // paired first with first and second with second.
            for (int i = 0; i < OldShaders.size() && iOld < 0; ++i)
                if (!OldUsed[i] && ShaderKey(OldShaders[i].toObject()) == ShaderKey(New))
                    iOld = i;
            if (iOld < 0)
            {
                Text += QStringLiteral("  shader %1: added\n").arg(ShaderKey(New));
                continue;
            }
            OldUsed[iOld] = true;
            const QJsonObject Old = OldShaders[iOld].toObject();
            Text += QStringLiteral("  shader %1\n").arg(ShaderKey(New));
            for (const SField& Field : kFields)
            {
                const double dOld = Value(Old, Field.pKey);
                const double dNew = Value(New, Field.pKey);
                if (dOld < 0 && dNew < 0)
                    continue;
                Text +=
                    QStringLiteral("    %1 %2 -> %3%4\n")
                        .arg(ProfileFigureCaption(Field.eFigure), Number(dOld), Number(dNew), ChangeText(dNew, dOld));
            }
            const double dOldWorst = WorstCase(Old);
            const double dNewWorst = WorstCase(New);
            // With a limit of 10, growth from 100 to 110 passes, as 10 is not more than 10, while
            // 111 is reported. Growth from 0 has no percentage and is reported under whatever
            // limit is set. A shader without a figure on one side is not judged.
            if (dFailPercent >= 0 && dOldWorst >= 0 && dNewWorst >= 0 &&
                ((dOldWorst > 0 && (dNewWorst - dOldWorst) * 100.0 / dOldWorst > dFailPercent) ||
                 (dOldWorst == 0 && dNewWorst > 0)))
                Comparison.Increases.append(
                    QStringLiteral("%1: shader %2: worst-case cycles grew from %3 to %4 (%5), more than %6%")
                        .arg(Check.Path, ShaderKey(New), Number(dOldWorst), Number(dNewWorst),
                             ChangeText(dNewWorst, dOldWorst).trimmed().mid(1).chopped(1),
                             QString::number(dFailPercent)));
        }
        for (int i = 0; i < OldShaders.size(); ++i)
            if (!OldUsed[i])
                Text += QStringLiteral("  shader %1: removed\n").arg(ShaderKey(OldShaders[i].toObject()));

        if (bCycles)
        {
            // Line by line, by number; a line of either side without an estimate counts as none.
            const QMap<int, int> OldLines = LineCycles(OldFile);
            const QMap<int, int> NewLines = LineCycles(JsonFileReport(Check));
            // The union of both sides' line numbers, sorted before std::unique because that
            // removes only neighbouring duplicates. Lines that gained or lost their estimate are
            // thus listed too.
            QList<int> Numbers = OldLines.keys() + NewLines.keys();
            std::sort(Numbers.begin(), Numbers.end());
            Numbers.erase(std::unique(Numbers.begin(), Numbers.end()), Numbers.end());
            QString Lines;
            for (const int iLine : Numbers)
            {
                const int iOld = OldLines.value(iLine, -1);
                const int iNew = NewLines.value(iLine, -1);
                if (iOld == iNew)
                    continue;
                // A missing estimate is printed as not reported but counted as 0 for the change.
                // Passing the -1 on would make ChangeText return nothing.
                Lines += QStringLiteral("    line %1: %2 -> %3%4\n")
                             .arg(iLine)
                             .arg(Number(iOld), Number(iNew), ChangeText(std::max(iNew, 0), std::max(iOld, 0)));
            }
            Text += Lines.isEmpty() ? QStringLiteral("  per-line cycles: unchanged\n")
                                    : QStringLiteral("  per-line cycles:\n") + Lines;
        }
    }
    for (int i = 0; i < Files.size(); ++i)
        if (!Used[i])
            Text += QStringLiteral("\n%1: removed (in the baseline only)\n").arg(FileOf(Files[i].toObject()));
    return Comparison;
}
