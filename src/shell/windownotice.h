#pragma once
// CWindowNotice: a message for the user that does not stop the window.
//
// The notice is one non-modal box over its window. Whatever is reported while it is on screen
// joins it (a burst of a thousand reports is one box counting a thousand), and it starts afresh
// once the user has closed it. Nothing waits for the user: the event loop goes on, so requests
// keep being served behind it.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QMessageBox;
class QWidget;

class CWindowNotice : public QObject
{
    Q_OBJECT

public:
    // Summary is the box's main text for Count reports, e.g. tr("%n file(s) could not be opened.").
    // It holds "%n" when the count matters.
    CWindowNotice(QWidget* pWindow, const QString& ObjectName, const QString& Summary);
    ~CWindowNotice() override;

    // Adds one report (a line of the details) and shows the box, or updates it when it is shown.
    void Report(const QString& Line);

    bool IsShown() const;
    int Count() const { return m_iCount; }
    QMessageBox* Box() const { return m_pBox; }

    // The most recent lines the box lists; older ones are counted only.
    static constexpr int ListedLines = 20;

private:
    void Update();

    QPointer<QWidget> m_pWindow;
    QString m_ObjectName;
    QString m_Summary;
    QPointer<QMessageBox> m_pBox;
    QStringList m_Lines;
    int m_iCount = 0;
};
