#pragma once
// CNoticeBar: a strip above a document's text that tells the user something about the document
// (it changed on disk, it is shown read-only) and offers what can be done about it as buttons. It
// has no logic of its own: the owner connects the buttons it added and hides or deletes the bar.

#include <QFrame>
#include <QString>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QTimer;

class CNoticeBar : public QFrame
{
    Q_OBJECT

public:
    enum EKind
    {
        eInformation, // something happened that needs nothing from the user
        eWarning,     // the user has to choose, or should know that something is off
    };

    CNoticeBar(EKind eKind, const QString& Text, QWidget* pParent = nullptr);

    EKind GetKind() const { return m_eKind; }
    QString GetText() const;
    void SetText(const QString& Text);
    // Adds a button at the right end, after the ones added before; its object name is Name.
    QPushButton* AddButton(const QString& Text, const QString& Name);
    QPushButton* Button(const QString& Name) const;
    // Hides the bar by itself after the delay (for notices that need no answer). Showing it again
    // restarts the delay.
    void SetAutoHide(int iMilliseconds);

protected:
    void showEvent(QShowEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    // A wrapped text needs more height the narrower the bar is; the page's layout asks only for the
    // size hint, so the bar sets its minimum height to what its width needs.
    void FitHeight();

    EKind m_eKind;
    QLabel* m_pIcon;
    QLabel* m_pText;
    QHBoxLayout* m_pLayout;
    QTimer* m_pAutoHide;
};
