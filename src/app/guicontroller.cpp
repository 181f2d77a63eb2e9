/*
 * Moves general settings, open tabs, window layout and splash flags between the running program
 * and one preference store, which the controller creates and deletes. The constructor loads the
 * store first and then fills the cached settings record from it. A later settings change goes
 * through SaveGeneral together with that cache and is announced by a signal. Tabs, layout and
 * splash flags are not cached: their setters write the key and save, and their getters ask the
 * store on each call.
 */
#include "app/guicontroller.h"

#include "app/applog.h"
#include "prefs/orvpreferences.h"

#include <QByteArray>
#include <QDebug>
#include <QMainWindow>

#include <memory>

namespace
{
// The title is part of the key, so each title keeps a flag of its own.
CORVTString ShowSplashKey(const QString& Title)
{
    return CORVTString((Title + QString::fromLatin1(Settings::Keys::ShowSplashSuffix)).toUtf8().constData());
}

// The buffer that GetData hands back belongs to this function, so its bytes are copied before
// delete[] releases it. A key that cannot be read gives an empty array, which RestoreWindowState
// takes as nothing stored.
QByteArray ReadData(CORVPreferences& Preferences, const char* pKey)
{
    char* pData = nullptr;
    unsigned int uiSize = 0;
    if (Preferences.GetData(pKey, pData, uiSize) != CORVPreferences::SUCCESS)
        return QByteArray();
    QByteArray Bytes(pData, static_cast<qsizetype>(uiSize));
    delete[] pData;
    return Bytes;
}
} // namespace

CGUIController* CGUIController::GetInstance()
{
    static std::unique_ptr<CGUIController> s_pInstance(new CGUIController);
    return s_pInstance.get();
}

CGUIController::CGUIController(QObject* pParent)
    : QObject(pParent), m_pPreferences(new CORVPreferences(Settings::ApplicationName, Settings::ApplicationScope))
{
    CORVTString Error;
    if (!m_pPreferences->Load(Error, true))
        qDebug("Failed to load Preference file: %s", Error.c_str());
    m_Settings = Settings::LoadGeneral(*m_pPreferences);
}

CGUIController::~CGUIController()
{
    delete m_pPreferences;
}

void CGUIController::SetGeneralSettings(Settings::SGeneral NewSettings, uint uiChangedMask)
{
    // The signal below carries m_Settings, not NewSettings, because the fields outside the mask in
    // NewSettings are not meant to be taken over.
    Settings::SaveGeneral(*m_pPreferences, NewSettings, uiChangedMask, m_Settings);
    emit GeneralSettingsChanged(m_Settings);
}

void CGUIController::StoreLastOpenTabs(const CORVTArray<CORVTString>& Files)
{
    if (Files.size() > 0)
        m_pPreferences->SetArray(Settings::Keys::LastOpenTabs, Files);
    else
        m_pPreferences->Remove(Settings::Keys::LastOpenTabs);
    m_pPreferences->Save(false);
}

void CGUIController::LoadLastOpenTabs(CORVTArray<CORVTString>& Files) const
{
    m_pPreferences->GetArray(Settings::Keys::LastOpenTabs, Files);
}

void CGUIController::SaveWindowState(QMainWindow* pWindow)
{
    Q_ASSERT(pWindow);
    // The 0 is the layout version; restoreState refuses data saved under a different number, so
    // both calls must change together.
    const QByteArray State = pWindow->saveState(0);
    const QByteArray Geometry = pWindow->saveGeometry();
    m_pPreferences->SetData(Settings::Keys::State, State.constData(), static_cast<unsigned int>(State.size()));
    m_pPreferences->SetData(Settings::Keys::Geometry, Geometry.constData(), static_cast<unsigned int>(Geometry.size()));
    m_pPreferences->Save(false);
}

void CGUIController::RestoreWindowState(QMainWindow* pWindow) const
{
    Q_ASSERT(pWindow);
    const QByteArray State = ReadData(*m_pPreferences, Settings::Keys::State);
    const QByteArray Geometry = ReadData(*m_pPreferences, Settings::Keys::Geometry);
    // A layout stored by another Qt version or a damaged value leaves the window as it is.
    if (!State.isEmpty() && !pWindow->restoreState(State, 0))
        qCDebug(lcApp) << "stored window state not usable," << State.size() << "bytes";
    if (!Geometry.isEmpty() && !pWindow->restoreGeometry(Geometry))
        qCDebug(lcApp) << "stored window geometry not usable," << Geometry.size() << "bytes";
}

bool CGUIController::GetShowSplash(const QString& Title) const
{
    bool bShow = true;
    m_pPreferences->GetBool(ShowSplashKey(Title), bShow, true);
    return bShow;
}

void CGUIController::SetShowSplash(const QString& Title, bool bShow)
{
    m_pPreferences->SetBool(ShowSplashKey(Title), bShow);
    m_pPreferences->Save(false);
}
