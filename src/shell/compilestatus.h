#pragma once
// The status-bar summary of the compiles: "Compiling..." while the current document's compile runs,
// then how long a successful compile took or how many errors and warnings the compiler reported.
//
// CCompileStatusTracker keeps one state per open document, fed by the compile controller's
// per-document signals (started, cancelled, delivered, closed, current), and shows the current
// document's in its label; the window only places the label. CompileStatusText gives the wording
// for one result, kept apart so that it can be checked against plain results.

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <map>

#include "compile/compileresult.h"
#include "core/orvthash.h"

class CShaderEditController;
class QLabel;
class QWidget;

// "Compiled in N ms" (with ", M warnings" when there were any) for a success, "N errors, M warnings"
// for a rejected source, and a plain failure text when the compiler could not be run or rejected
// the source without saying where. Counts the result's located diagnostics.
QString CompileStatusText(const SCompileResult& Result, qint64 iMilliseconds);

class CCompileStatusTracker : public QObject
{
    Q_OBJECT

public:
    // The label is made as a child of pLabelParent (the status bar), named "CompileStatusLabel".
    CCompileStatusTracker(CShaderEditController* pController, QWidget* pLabelParent);

    QLabel* GetLabel() const { return m_pLabel; }
    QString GetText() const;
    // States kept; one per document that asked for a compile and is still open.
    int GetTrackedCount() const { return int(m_States.size()); }

public slots:
    // No document is open any more.
    void Clear();

private:
    struct SState
    {
        int iRunning = 0;
        QElapsedTimer Started;
        QString Text;
    };

    void OnStarted(const CORVTHash& PanelID);
    void OnCancelled(const CORVTHash& PanelID);
    void OnDelivered(const CORVTHash& PanelID, const SCompileResult& Result);
    void OnClosed(const CORVTHash& PanelID);
    void OnCurrentChanged(const CORVTHash& PanelID);
    void Show();

    QLabel* m_pLabel;
    std::map<CORVTHash, SState> m_States;
    CORVTHash m_Current;
    bool m_bHasCurrent;
};
