#pragma once
// CRecentFiles: the list of recently opened files behind the "Open Recent" submenu. The list lives
// only in the preference file (a string array under "<group>/Recent files", newest first, no
// duplicates, at most the maximum number of entries); every change is written and saved at once,
// and the menu is rebuilt from the stored list each time it is about to show. Paths are stored
// with the native "/" separators.

#include <QObject>
#include <QPointer>
#include <QString>

#include "core/orvtstring.h"

class CORVPreferences;
class QMenu;

class CRecentFiles : public QObject
{
    Q_OBJECT

public:
    enum EOption : unsigned int
    {
        eMustExist = 2 // entries must name existing files: others are skipped or dropped
    };

    // pPreferences is not owned and must outlive this object.
    CRecentFiles(CORVPreferences* pPreferences, unsigned int uiOptions, const QString& Group, unsigned int uiMaximum,
                 QObject* pParent = nullptr);

    // Prepares the menu once (separator "TheRecentFileSeparator", then "Clear recent files"),
    // rebuilds it whenever it is about to show, and fills it at once.
    void setMenu(QMenu* pMenu);

    // The menu text of an entry: "<number> <path>" cut in the middle with "..." when longer than
    // 45 characters, so that the number and the file name stay visible.
    static QString ShortenedText(const QString& Text);

signals:
    void triggered(const QString& File);

public slots:
    // Rebuilds the menu that sent the signal (or the menu given to setMenu).
    void refresh();
    void clear();
    void addFile(const QString& NewFile);

protected slots:
    void fileSelected();

private:
    void RebuildMenu(QMenu* pMenu);
    void SetEntry(class QAction* pAction, int iPosition, const QString& File) const;

    unsigned int m_uiMaximum;
    CORVPreferences* m_pPreferences;
    CORVTString m_Key;
    unsigned int m_uiOptions;
    QPointer<QMenu> m_pMenu;
};
