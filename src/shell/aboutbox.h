#pragma once
// CAboutBox: the about box, also shown as the start-up splash. It shows the program picture, name
// and version, and a check box that says whether the box appears at every start; the box only
// reports changes of that check box, the caller keeps the preference.

#include <QDialog>

class QCheckBox;

class CAboutBox : public QDialog
{
    Q_OBJECT

public:
    CAboutBox(QWidget* pParent, const QString& Title, const QString& PicturePath, bool bShowAtStartup);

    bool ShowAtStartup() const;

signals:
    void ShowAtStartupChanged(bool bShow);

private:
    QCheckBox* m_pShowAtStartup = nullptr;
};
