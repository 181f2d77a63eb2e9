/*
 * Keeps a list of file paths in the preference store and mirrors it into a menu. addFile and clear
 * change only the stored array; the menu catches up in refresh, which works out the menu from the
 * signal's sender and passes it to RebuildMenu. Each file action carries its full path in a
 * dynamic property, which marks it as a list entry and lets fileSelected emit the path although
 * the visible text may be shortened. setMenu has to prepare a menu first, because RebuildMenu does
 * nothing without the separator added there.
 */
#include "app/recentfiles.h"

#include "core/orvtarray.h"
#include "prefs/orvpreferences.h"
#include "prefs/settings.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QVariant>

namespace
{
const char s_PropertyName[] = "ARecentFile";
const char s_SeparatorName[] = "TheRecentFileSeparator";
const int s_MaximumTextLength = 45;

// Paths are stored in the local 8-bit encoding of file names, so any path the system can open
// survives the round trip.
CORVTString ToStored(const QString& Path)
{
    const QByteArray Bytes = QFile::encodeName(Path);
    return CORVTString(Bytes.constData(), static_cast<uint32_t>(Bytes.size()));
}

QString FromStored(const CORVTString& Stored)
{
    return QFile::decodeName(QByteArray(Stored.c_str(), static_cast<qsizetype>(Stored.size())));
}

bool IsExistingFile(const QString& Path)
{
    return QFileInfo(Path).isFile();
}
} // namespace

CRecentFiles::CRecentFiles(CORVPreferences* pPreferences, unsigned int uiOptions, const QString& Group,
                           unsigned int uiMaximum, QObject* pParent)
    : QObject(pParent), m_uiMaximum(uiMaximum), m_pPreferences(pPreferences), m_uiOptions(uiOptions)
{
    Q_ASSERT(pPreferences);
    // An empty group leaves out the slash too, so the key is then the bare name.
    if (!Group.isEmpty())
    {
        m_Key.append(Group.toUtf8().constData());
        m_Key.append('/');
    }
    m_Key.append(Settings::Keys::RecentFilesName);
}

// Cuts whole directories after the first slash where it can. For a text of 60 characters with its
// first slash at index 2, the excess is 15 and the search for the next slash starts at index 18. A
// slash found at 20 gives the first 3 characters, the dots and the last 40, 46 in all. The dots
// are not counted in the excess, so a result can reach 48 characters.
QString CRecentFiles::ShortenedText(const QString& Text)
{
    if (Text.size() <= s_MaximumTextLength)
        return Text;
    const qsizetype iExcess = Text.size() - s_MaximumTextLength;
    const qsizetype iFirst = Text.indexOf(QLatin1Char('/'));
    // Without a slash there is no root to keep, so the last 45 characters stay behind the dots.
    if (iFirst < 0)
        return QStringLiteral("...") + Text.mid(iExcess);
    const qsizetype iNext = Text.indexOf(QLatin1Char('/'), iFirst + 1 + iExcess);
    if (iNext >= 0)
        return Text.left(iFirst + 1) + QStringLiteral("...") + Text.mid(iNext);
    // No later slash means that the last path component is itself too long, so the cut falls
    // inside it.
    return Text.left(iFirst + 1) + QStringLiteral("...") + Text.mid(iFirst + 1 + iExcess);
}

void CRecentFiles::SetEntry(QAction* pAction, int iPosition, const QString& File) const
{
    // Shortening comes before the ampersands are doubled, so the added characters do not count
    // towards the limit and no pair is cut apart.
    QString Text = ShortenedText(QStringLiteral("%1 %2").arg(iPosition).arg(File));
    // An "&" in a path is shown as itself, not taken as a shortcut marker.
    Text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    pAction->setText(Text);
    pAction->setToolTip(File);
    pAction->setProperty(s_PropertyName, File);
}

void CRecentFiles::setMenu(QMenu* pMenu)
{
    Q_ASSERT(pMenu);
    m_pMenu = pMenu;
    QAction* pSeparator = pMenu->addSeparator();
    pSeparator->setObjectName(QString::fromLatin1(s_SeparatorName));
    QAction* pClear = new QAction(tr("Clear recent files"), pMenu);
    pMenu->addAction(pClear);
    // Slots run in the order they were connected, so the list is already empty when refresh reads
    // it.
    connect(pClear, &QAction::triggered, this, &CRecentFiles::clear);
    connect(pClear, &QAction::triggered, this, &CRecentFiles::refresh);
    connect(pMenu, &QMenu::aboutToShow, this, &CRecentFiles::refresh);
    RebuildMenu(pMenu);
}

void CRecentFiles::addFile(const QString& NewFile)
{
    if ((m_uiOptions & eMustExist) && !IsExistingFile(NewFile))
        return;
    CORVTArray<CORVTString> Stored;
    m_pPreferences->GetArray(m_Key, Stored);

    const CORVTString Entry = ToStored(NewFile);
    CORVTArray<CORVTString> Files;
    Files.Append(Entry);
    bool bSkipped = false;
    for (uint32_t i = 0; i < Stored.size(); ++i)
    {
        // One skip is enough, because the stored list holds a path at most once.
        if (!bSkipped && Stored[i] == Entry)
        {
            bSkipped = true; // moves to the top instead of standing twice
            continue;
        }
        Files.Append(Stored[i]);
    }
    // With a maximum of 4 and A B C D stored, adding C gives C A B D and nothing is cut; adding E
    // gives E A B C D, and D is removed as the oldest.
    while (Files.size() > m_uiMaximum && Files.size() > 0)
        Files.RemoveLast();

    m_pPreferences->SetArray(m_Key, Files);
    m_pPreferences->Save(false);
}

void CRecentFiles::clear()
{
    m_pPreferences->SetArray(m_Key, CORVTArray<CORVTString>());
    m_pPreferences->Save(false);
}

void CRecentFiles::refresh()
{
    // The sender is the menu itself when it is about to show, and the clear action, whose parent
    // is the menu, after a click on it. A direct call has no sender and falls back to m_pMenu,
    // which is a QPointer and turns null once that menu is destroyed.
    QObject* pSender = sender();
    QMenu* pMenu = qobject_cast<QMenu*>(pSender);
    if (!pMenu)
    {
        if (QAction* pAction = qobject_cast<QAction*>(pSender))
            pMenu = qobject_cast<QMenu*>(pAction->parent());
    }
    if (!pMenu)
        pMenu = m_pMenu;
    if (pMenu)
        RebuildMenu(pMenu);
}

void CRecentFiles::fileSelected()
{
    const QAction* pAction = qobject_cast<const QAction*>(sender());
    if (!pAction)
        return;
    const QVariant File = pAction->property(s_PropertyName);
    if (File.isValid())
        emit triggered(File.toString());
}

void CRecentFiles::RebuildMenu(QMenu* pMenu)
{
    CORVTArray<CORVTString> Stored;
    m_pPreferences->GetArray(m_Key, Stored);
    QAction* pSeparator = pMenu->findChild<QAction*>(QString::fromLatin1(s_SeparatorName), Qt::FindDirectChildrenOnly);
    // The separator is the anchor for insertAction below, so it must still be among the menu's
    // actions and not merely a child object.
    if (!pSeparator || !pMenu->actions().contains(pSeparator))
        return;

    // Pair the menu's entries with the stored list in order, dropping files that no longer exist.
    QList<QAction*> Entries;
    for (QAction* pAction : pMenu->actions())
        if (pAction->property(s_PropertyName).isValid())
            Entries << pAction;

    uint32_t uiPosition = 0;
    bool bListChanged = false;
    QList<QAction*> Kept;
    for (QAction* pAction : Entries)
    {
        // Removing an element moves the next one into the same position, so uiPosition stays put.
        // With A B C stored and B deleted from disk, the first action gets A, the second gets C
        // with number 2, and the third finds the list used up and is deleted at the end.
        while (uiPosition < Stored.size() && (m_uiOptions & eMustExist) &&
               !IsExistingFile(FromStored(Stored[uiPosition])))
        {
            Stored.Remove(uiPosition);
            bListChanged = true;
        }
        if (uiPosition >= Stored.size())
            break;
        // Also an action that already holds its file is refilled: its number moves up when an
        // entry above it was dropped.
        SetEntry(pAction, static_cast<int>(uiPosition) + 1, FromStored(Stored[uiPosition]));
        Kept << pAction;
        ++uiPosition;
    }
    // Entries still without an action get one, before the separator.
    for (; uiPosition < Stored.size();)
    {
        const QString File = FromStored(Stored[uiPosition]);
        if ((m_uiOptions & eMustExist) && !IsExistingFile(File))
        {
            Stored.Remove(uiPosition);
            bListChanged = true;
            continue;
        }
        QAction* pAction = new QAction(pMenu);
        SetEntry(pAction, static_cast<int>(uiPosition) + 1, File);
        connect(pAction, &QAction::triggered, this, &CRecentFiles::fileSelected);
        pMenu->insertAction(pSeparator, pAction);
        Kept << pAction;
        ++uiPosition;
    }
    // Written back only when a file was dropped, so merely opening the menu does not save the
    // preferences each time.
    if (bListChanged)
    {
        m_pPreferences->SetArray(m_Key, Stored);
        m_pPreferences->Save(false);
    }
    // Whatever lies beyond the list goes, from the last one backwards.
    for (qsizetype i = Entries.size() - 1; i >= 0; --i)
    {
        // Entries is a list of its own, so taking actions out of the menu does not disturb this
        // loop. The clear action has no path property and so is not among them, even when its own
        // signal started the rebuild.
        if (!Kept.contains(Entries[i]))
        {
            pMenu->removeAction(Entries[i]);
            delete Entries[i];
        }
    }
}
