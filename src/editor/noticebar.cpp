/*
 * Lays out an icon, a wrapping text and optional buttons in one row, coloured by kind. A change of
 * text or width goes through FitHeight, which raises or lowers the minimum height to what the
 * wrapped text needs. A single-shot timer, created only when auto-hide is asked for, starts
 * whenever the bar is shown and hides it when it runs out.
 */
#include "editor/noticebar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

CNoticeBar::CNoticeBar(EKind eKind, const QString& Text, QWidget* pParent)
    : QFrame(pParent), m_eKind(eKind), m_pIcon(new QLabel(this)), m_pText(new QLabel(Text, this)),
      m_pLayout(new QHBoxLayout(this)), m_pAutoHide(nullptr)
{
    setObjectName(QStringLiteral("NoticeBar"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    // Soft yellow for what needs an answer, soft blue for what is only said, as editors show them.
    QPalette Colours = palette();
    Colours.setColor(QPalette::Window, eKind == eWarning ? QColor(255, 243, 205) : QColor(222, 236, 250));
    // The background is a fixed pale colour, so the text colour is fixed too; a dark desktop
    // palette would otherwise put light text on it.
    Colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(Colours);

    const QStyle::StandardPixmap eIcon =
        eKind == eWarning ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxInformation;
    const int iSize = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    m_pIcon->setPixmap(style()->standardIcon(eIcon, nullptr, this).pixmap(iSize, iSize));
    m_pText->setObjectName(QStringLiteral("NoticeText"));
    m_pText->setWordWrap(true);
    m_pText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A size policy of its own would drop the height-for-width that word wrap gives the label.
    QSizePolicy TextPolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    TextPolicy.setHeightForWidth(true);
    m_pText->setSizePolicy(TextPolicy);

    m_pLayout->setContentsMargins(6, 3, 6, 3);
    m_pLayout->setSpacing(6);
    m_pLayout->addWidget(m_pIcon);
    m_pLayout->addWidget(m_pText, 1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

QString CNoticeBar::GetText() const
{
    return m_pText->text();
}

void CNoticeBar::SetText(const QString& Text)
{
    m_pText->setText(Text);
    FitHeight();
}

QPushButton* CNoticeBar::AddButton(const QString& Text, const QString& Name)
{
    auto* pButton = new QPushButton(Text, this);
    pButton->setObjectName(Name);
    // In a dialog, an auto-default button could be pressed by Enter typed elsewhere.
    pButton->setAutoDefault(false);
    m_pLayout->addWidget(pButton);
    return pButton;
}

QPushButton* CNoticeBar::Button(const QString& Name) const
{
    return findChild<QPushButton*>(Name);
}

void CNoticeBar::SetAutoHide(int iMilliseconds)
{
    // Later calls reuse the timer and change only its interval. A visible bar starts counting at
    // once; a hidden one waits for showEvent.
    if (!m_pAutoHide)
    {
        m_pAutoHide = new QTimer(this);
        m_pAutoHide->setSingleShot(true);
        connect(m_pAutoHide, &QTimer::timeout, this, &QWidget::hide);
    }
    m_pAutoHide->setInterval(iMilliseconds);
    if (isVisible())
        m_pAutoHide->start();
}

void CNoticeBar::resizeEvent(QResizeEvent* pEvent)
{
    QFrame::resizeEvent(pEvent);
    FitHeight();
}

void CNoticeBar::FitHeight()
{
    const int iHeight = m_pLayout->totalHeightForWidth(width());
    // Setting the minimum height can resize the bar and bring control back here through
    // resizeEvent; the comparison ends that round trip.
    if (iHeight > 0 && iHeight != minimumHeight())
        setMinimumHeight(iHeight);
}

void CNoticeBar::showEvent(QShowEvent* pEvent)
{
    QFrame::showEvent(pEvent);
    if (m_pAutoHide)
        m_pAutoHide->start();
}
