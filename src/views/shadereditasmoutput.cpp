#include "views/shadereditasmoutput.h"

#include "compile/compileresult.h"
#include "views/profilefigures.h"

#include "ui_shadereditasmoutput.h"

#include <QFontDatabase>
#include <QSignalBlocker>

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcViews, "orv.views", QtWarningMsg)

CShaderEditASMOutput::CShaderEditASMOutput(QWidget* pParent) : QFrame(pParent), m_pUi(std::make_unique<Ui::ASMWidget>())
{
    m_pUi->setupUi(this);
    setObjectName(QStringLiteral("ShaderEditASMOutput"));

    HideSelector();
    // Disassembly is column-aligned; until the editor font arrives, any fixed-width font.
    m_pUi->OutputTextEdit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_pUi->OutputTextEdit->setLineWrapMode(QPlainTextEdit::NoWrap);

    connect(m_pUi->ShaderSelectCombo, &QComboBox::currentIndexChanged, this, &CShaderEditASMOutput::OnPopulateResults);
}

CShaderEditASMOutput::~CShaderEditASMOutput() = default;

QComboBox* CShaderEditASMOutput::ShaderSelector() const
{
    return m_pUi->ShaderSelectCombo;
}
QLabel* CShaderEditASMOutput::ShaderSelectorLabel() const
{
    return m_pUi->label;
}
QPlainTextEdit* CShaderEditASMOutput::TextEdit() const
{
    return m_pUi->OutputTextEdit;
}

void CShaderEditASMOutput::HideSelector()
{
    m_pUi->label->hide();
    m_pUi->ShaderSelectCombo->hide();
    m_pUi->verticalLayout->setContentsMargins(0, 0, 0, 0);
    m_pUi->verticalLayout->setSpacing(0);
}

void CShaderEditASMOutput::ShowSelector()
{
    m_pUi->label->show();
    m_pUi->ShaderSelectCombo->show();
    m_pUi->verticalLayout->setContentsMargins(0, 6, 0, 0);
    m_pUi->verticalLayout->setSpacing(6);
}

void CShaderEditASMOutput::OnCompileResults(const SCompileResult& Results)
{
    m_Disassembly = CORVTArray<QString>();
    for (uint32_t i = 0; i < Results.Profiles.size(); ++i)
        m_Disassembly.Append(DecodeCompilerText(Results.Profiles[i].Disassembly));

    QComboBox* pCombo = m_pUi->ShaderSelectCombo;
    if (m_Disassembly.size() < 2)
    {
        // The names of an earlier effect file must not linger in the hidden selector.
        {
            const QSignalBlocker Blocker(pCombo);
            pCombo->clear();
        }
        HideSelector();
        if (m_Disassembly.size() == 0)
            m_pUi->OutputTextEdit->clear();
        else
            m_pUi->OutputTextEdit->setPlainText(m_Disassembly[0]);
        return;
    }

    // Clearing reports index -1, which empties the text; the first entry added then shows its text.
    pCombo->clear();
    ShowSelector();
    for (uint32_t i = 0; i < Results.Profiles.size(); ++i)
        pCombo->addItem(DecodeCompilerText(Results.Profiles[i].Name));
    pCombo->setCurrentIndex(0);
}

void CShaderEditASMOutput::OnPopulateResults(int iIndex)
{
    if (iIndex >= 0 && uint32_t(iIndex) < m_Disassembly.size())
    {
        m_pUi->OutputTextEdit->setPlainText(m_Disassembly[uint32_t(iIndex)]);
        return;
    }
    // A selector row without a disassembly behind it: the result held fewer shaders than rows.
    if (iIndex >= 0)
        qCDebug(lcViews) << "no disassembly for shader" << iIndex << "of" << m_Disassembly.size();
    m_pUi->OutputTextEdit->clear();
    HideSelector();
}

void CShaderEditASMOutput::OnClearResults()
{
    m_pUi->OutputTextEdit->clear();
    HideSelector();
}

void CShaderEditASMOutput::OnFontChanged(const QFont& Font)
{
    m_pUi->OutputTextEdit->setFont(Font);
}
