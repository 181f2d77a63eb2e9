/*
 * Remembers for each panel its latest successful compile, the one before it and an optional pinned
 * one, and chooses which of them a result is compared with. Deliver shifts latest to previous; Pin
 * copies latest and, given a path, has WriteEntry store it as JSON, which Restore decodes for a
 * document opened later. The file holds only the text, the line cycles and the profile figures, so
 * the other fields of a restored result keep their defaults, apart from the status. Pin and Unpin
 * change memory before the file, so a failed write does not undo them.
 */
#include "compile/baseline.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include "core/wholefile.h"

namespace
{

QString DefaultBaselinesFile()
{
    const QString Base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return Base + QStringLiteral("/Quennel/ORVShaderEditor.baselines.json");
}

// Makes one key out of different spellings of a path: "/a/b/../c" becomes "/a/c". Symbolic links
// are not resolved, so a file reached through a link has a separate entry.
QString StoredPath(const QString& Path)
{
    return QDir::cleanPath(QFileInfo(Path).absoluteFilePath());
}

// A compile without profiles has no totals to compare, so it does not count even when its status
// is success.
bool IsSuccessful(const SCompileResult& Result)
{
    return Result.Status == eCompileSuccess && Result.Profiles.size() > 0;
}

QJsonObject EncodeObject(const SCompileReference& Reference)
{
    QJsonArray Lines;
    for (uint32_t i = 0; i < Reference.Result.LineCycles.size(); ++i)
        Lines.append(Reference.Result.LineCycles[i]);
    QJsonArray Profiles;
    for (uint32_t i = 0; i < Reference.Result.Profiles.size(); ++i)
    {
        const SCompileResult::SProfile& Profile = Reference.Result.Profiles[i];
        QJsonObject Object;
        Object.insert(QStringLiteral("name"), QString::fromUtf8(Profile.Name.c_str()));
        Object.insert(QStringLiteral("emulatedCycles"), double(Profile.EmulatedCycles));
        Object.insert(QStringLiteral("emulatedCyclesWorst"), double(Profile.EmulatedCyclesWorst));
        Object.insert(QStringLiteral("temporaryRegisters"), Profile.TemporaryRegisters);
        Object.insert(QStringLiteral("primaryAttributes"), Profile.PrimaryAttributes);
        Object.insert(QStringLiteral("nonDependentTextureReads"), Profile.NonDependentTextureReads);
        Object.insert(QStringLiteral("perLineCycleTotal"), Profile.PerLineCycleTotal);
        Object.insert(QStringLiteral("pellInstructions"), Profile.PellInstructions);
        Profiles.append(Object);
    }
    QJsonObject Object;
    Object.insert(QStringLiteral("text"), Reference.Text);
    Object.insert(QStringLiteral("lineCycles"), Lines);
    Object.insert(QStringLiteral("profiles"), Profiles);
    return Object;
}

// Only the text and the profiles array are required; a missing or non-numeric figure becomes -1,
// which FigureChangeText treats as not reported. Decoding goes into a local record, so Reference
// is unchanged when false is returned.
bool DecodeObject(const QJsonObject& Object, SCompileReference& Reference)
{
    if (!Object.value(QStringLiteral("text")).isString() || !Object.value(QStringLiteral("profiles")).isArray())
        return false;
    SCompileReference Decoded;
    Decoded.Text = Object.value(QStringLiteral("text")).toString();
    for (const QJsonValue& Line : Object.value(QStringLiteral("lineCycles")).toArray())
        Decoded.Result.LineCycles.Append(Line.toInt(-1));
    for (const QJsonValue& Value : Object.value(QStringLiteral("profiles")).toArray())
    {
        const QJsonObject Item = Value.toObject();
        SCompileResult::SProfile Profile;
        Profile.Name = CORVTString(Item.value(QStringLiteral("name")).toString().toUtf8().constData());
        Profile.EmulatedCycles = float(Item.value(QStringLiteral("emulatedCycles")).toDouble(-1));
        Profile.EmulatedCyclesWorst = float(Item.value(QStringLiteral("emulatedCyclesWorst")).toDouble(-1));
        Profile.TemporaryRegisters = Item.value(QStringLiteral("temporaryRegisters")).toInt(-1);
        Profile.PrimaryAttributes = Item.value(QStringLiteral("primaryAttributes")).toInt(-1);
        Profile.NonDependentTextureReads = Item.value(QStringLiteral("nonDependentTextureReads")).toInt(-1);
        Profile.PerLineCycleTotal = Item.value(QStringLiteral("perLineCycleTotal")).toInt(-1);
        Profile.PellInstructions = Item.value(QStringLiteral("pellInstructions")).toInt(-1);
        Decoded.Result.Profiles.Append(Profile);
    }
    // The status is not in the JSON. Only successful compiles can be pinned, so it is set to
    // success here.
    Decoded.Result.Status = eCompileSuccess;
    Reference = Decoded;
    return true;
}

} // namespace

CCompileBaselines& CCompileBaselines::Get()
{
    static CCompileBaselines Store;
    return Store;
}

CCompileBaselines::CCompileBaselines(const QString& FilePath)
    : m_FilePath(FilePath.isEmpty() ? DefaultBaselinesFile() : FilePath)
{
}

void CCompileBaselines::Deliver(const CORVTHash& PanelID, const QString& Text, const SCompileResult& Result)
{
    if (!IsSuccessful(Result))
        return;
    // The record is created here on the first successful result; a failed one has returned above
    // and leaves no trace.
    SPanel& Panel = m_Panels[PanelID];
    // Without this check, showing B again after A and B would make B its own predecessor, and all
    // its changes would vanish. As it is, latest stays B and previous stays A.
    if (Panel.bHasLatest && Panel.Latest.Result.CompileKey == Result.CompileKey &&
        Panel.Latest.Result.PanelID == Result.PanelID)
        return; // the same result again (a tab shown anew)
    if (Panel.bHasLatest)
    {
        // Latest is left moved-from here and must be assigned again straight away, as happens
        // below.
        Panel.Previous = std::move(Panel.Latest);
        Panel.bHasPrevious = true;
    }
    Panel.Latest = {Text, Result};
    Panel.bHasLatest = true;
}

// The pointer leads into the panel's record, so use it before the next Deliver, Pin, Unpin,
// Restore or Forget for that panel. Records of other panels can come and go without moving it.
const SCompileReference* CCompileBaselines::Reference(const CORVTHash& PanelID) const
{
    const auto Found = m_Panels.find(PanelID);
    if (Found == m_Panels.end())
        return nullptr;
    if (Found->second.bPinned)
        return &Found->second.Pinned;
    return Found->second.bHasPrevious ? &Found->second.Previous : nullptr;
}

// With A and then B delivered, asking for B gives A. Asking for a new result C gives B, and still
// gives B once C has been delivered, because B has then become previous. The compile key tells the
// two cases apart.
const SCompileResult* CCompileBaselines::ReferenceFor(const SCompileResult& Result) const
{
    const auto Found = m_Panels.find(Result.PanelID);
    if (Found == m_Panels.end() || !IsSuccessful(Result))
        return nullptr;
    const SPanel& Panel = Found->second;
    if (Panel.bPinned)
        return &Panel.Pinned.Result;
    // A result not delivered yet will have the newest one as its reference.
    if (Panel.bHasLatest && Panel.Latest.Result.CompileKey != Result.CompileKey)
        return &Panel.Latest.Result;
    return Panel.bHasPrevious ? &Panel.Previous.Result : nullptr;
}

bool CCompileBaselines::IsPinned(const CORVTHash& PanelID) const
{
    const auto Found = m_Panels.find(PanelID);
    return Found != m_Panels.end() && Found->second.bPinned;
}

bool CCompileBaselines::Pin(const CORVTHash& PanelID, const QString& Path, QString& Error)
{
    const auto Found = m_Panels.find(PanelID);
    if (Found == m_Panels.end() || !Found->second.bHasLatest)
    {
        Error = QStringLiteral("There is no successful compile of this document to pin as its baseline yet.");
        return false;
    }
    // This is a copy, so later deliveries replace Latest without touching the baseline.
    Found->second.Pinned = Found->second.Latest;
    Found->second.bPinned = true;
    if (Path.isEmpty())
        return true;
    return WriteEntry(Path, &Found->second.Pinned, Error);
}

// A panel without a record is no error: with a path, the entry in the file is removed all the
// same. Afterwards the previous compile, if there is one, is the reference again.
bool CCompileBaselines::Unpin(const CORVTHash& PanelID, const QString& Path, QString& Error)
{
    const auto Found = m_Panels.find(PanelID);
    if (Found != m_Panels.end())
    {
        Found->second.bPinned = false;
        Found->second.Pinned = {};
    }
    if (Path.isEmpty())
        return true;
    return WriteEntry(Path, nullptr, Error);
}

bool CCompileBaselines::Restore(const CORVTHash& PanelID, const QString& Path)
{
    if (Path.isEmpty())
        return false;
    QByteArray Bytes;
    QString Error;
    // A missing or unreadable file simply means that no baseline was found; the reason in Error is
    // not passed on to the caller.
    if (!QFileInfo::exists(m_FilePath) || !ReadFileBytes(m_FilePath, Bytes, Error))
        return false;
    const QJsonObject Entries = QJsonDocument::fromJson(Bytes).object().value(QStringLiteral("baselines")).toObject();
    SCompileReference Reference;
    // A path without an entry yields an empty object, which DecodeObject refuses because it has no
    // text.
    if (!DecodeObject(Entries.value(StoredPath(Path)).toObject(), Reference))
        return false;
    // The record is looked up, or created, only after decoding succeeded, so a failed Restore does
    // not add to KeptPanelCount. Latest and Previous are not touched.
    SPanel& Panel = m_Panels[PanelID];
    Panel.Pinned = Reference;
    Panel.bPinned = true;
    return true;
}

void CCompileBaselines::Forget(const CORVTHash& PanelID)
{
    m_Panels.erase(PanelID);
}

// Reads the whole file, changes the one entry and writes everything back; a null pReference
// removes the entry.
bool CCompileBaselines::WriteEntry(const QString& Path, const SCompileReference* pReference, QString& Error)
{
    // The other documents' baselines are kept as they are; a file that cannot be read as baselines
    // is not overwritten, so nothing pinned earlier is lost to a damaged or foreign file.
    QJsonObject Root;
    if (QFileInfo::exists(m_FilePath))
    {
        QByteArray Bytes;
        if (!ReadFileBytes(m_FilePath, Bytes, Error))
            return false;
        QJsonParseError Parse;
        const QJsonDocument Document = QJsonDocument::fromJson(Bytes, &Parse);
        // Empty content is a parse error for Qt, so it is let through separately and treated as a
        // file without entries. Valid JSON whose top level is not an object, such as an array, is
        // refused.
        if (!Bytes.trimmed().isEmpty() && (Parse.error != QJsonParseError::NoError || !Document.isObject()))
        {
            Error = QStringLiteral("The baselines file %1 could not be read (%2); it was left as it is.")
                        .arg(QDir::toNativeSeparators(m_FilePath), Parse.errorString());
            return false;
        }
        // Starting from the existing root keeps its other keys in the file as well.
        Root = Document.object();
    }
    QJsonObject Entries = Root.value(QStringLiteral("baselines")).toObject();
    if (pReference)
        Entries.insert(StoredPath(Path), EncodeObject(*pReference));
    else
        Entries.remove(StoredPath(Path));
    Root.insert(QStringLiteral("version"), 1);
    Root.insert(QStringLiteral("baselines"), Entries);
    // The folder may not exist before the first baseline is written.
    QDir().mkpath(QFileInfo(m_FilePath).absolutePath());
    return WriteFileAtomically(m_FilePath, QJsonDocument(Root).toJson(QJsonDocument::Compact), Error);
}

QByteArray CCompileBaselines::EncodeReference(const SCompileReference& Reference)
{
    return QJsonDocument(EncodeObject(Reference)).toJson(QJsonDocument::Compact);
}

// Bytes that are not valid JSON give an empty object, so they fail in the same way as an entry
// without text.
bool CCompileBaselines::DecodeReference(const QByteArray& Json, SCompileReference& Reference)
{
    return DecodeObject(QJsonDocument::fromJson(Json).object(), Reference);
}

QString FigureChangeText(double dNew, double dOld)
{
    if (dNew < 0 || dOld < 0)
        return QString();
    const double dChange = dNew - dOld;
    // Tests for nearly zero instead of exactly zero, so a tiny rounding remainder is not shown as
    // a change.
    if (qFuzzyIsNull(dChange))
        return QString();
    // Six significant digits without trailing zeros: 12.5 against 12 gives "0.5". Only a rise
    // needs its sign added, since a negative number already carries its minus.
    const QString Number = QString::number(dChange, 'g', 6);
    return dChange > 0 ? QLatin1Char('+') + Number : Number;
}
