#pragma once
// CGUIController: the owner of the general settings (Settings::SGeneral) and of the window-level
// state that outlives a run: the tabs open at exit and the main window's geometry and dock layout.
// It keeps a preference store over the editor's file for its whole life and hands that store to
// the parts of the shell that keep their own keys in it (recent files, the about box's start-up
// flag, the manual location). Every change is saved at once. GUI thread only.

#include <QObject>
#include <QString>

#include "core/orvtarray.h"
#include "core/orvtstring.h"
#include "prefs/settings.h"

class CORVPreferences;
class QMainWindow;

class CGUIController : public QObject
{
    Q_OBJECT

public:
    // The process-wide instance, created on first use and destroyed at exit.
    static CGUIController* GetInstance();

    // Loads the preference file and reads the general settings; a file that cannot be loaded is
    // reported on the debug output and every setting keeps its default.
    explicit CGUIController(QObject* pParent = nullptr);
    ~CGUIController() override;

    const Settings::SGeneral& GetGeneralSettings() const { return m_Settings; }
    CORVPreferences* GetPreferences() const { return m_pPreferences; }

    // The file paths of the tabs open at exit; an empty list removes the stored one.
    void StoreLastOpenTabs(const CORVTArray<CORVTString>& Files);
    void LoadLastOpenTabs(CORVTArray<CORVTString>& Files) const;

    // The dock and tool-bar layout (state version 0) and the geometry of a main window. Restoring
    // applies the state, then the geometry; missing or unusable data leaves the window as it is.
    void SaveWindowState(QMainWindow* pWindow);
    void RestoreWindowState(QMainWindow* pWindow) const;

    // Whether the about box shows at start-up: the key Title + "/About/ShowSplash", true when absent.
    bool GetShowSplash(const QString& Title) const;
    void SetShowSplash(const QString& Title, bool bShow);

public slots:
    // Takes over (and writes) the fields whose Settings::EGeneralMask bits are set, saves the file and
    // emits GeneralSettingsChanged with the whole current record, also for mask 0.
    void SetGeneralSettings(Settings::SGeneral Settings, uint uiChangedMask);

signals:
    void GeneralSettingsChanged(Settings::SGeneral Settings);

private:
    CORVPreferences* m_pPreferences;
    Settings::SGeneral m_Settings;
};
