#include "views/shadereditasmoutput.h"

#include "compile/compileresult.h"
#include "views/profilefigures.h"

#include "ui_shadereditasmoutput.h"

#include <QFontDatabase>
#include <QSignalBlocker>
#include <QTextBlock>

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
    connect(m_pUi->OutputTextEdit, &QPlainTextEdit::cursorPositionChanged, this, &CShaderEditASMOutput::OnCursorMoved);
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
    m_Instructions.clear();
    m_iShown = -1;
    for (uint32_t i = 0; i < Results.Profiles.size(); ++i)
    {
        const SCompileResult::SProfile& Profile = Results.Profiles[i];
        m_Disassembly.Append(
            DisplayText(DecodeCompilerText(Profile.Disassembly), Profile.Instructions, Profile.iLineOffset));
        m_Instructions.append(Profile.Instructions);
    }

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
        {
            const QSignalBlocker Blocker(m_pUi->OutputTextEdit);
            m_pUi->OutputTextEdit->setPlainText(m_Disassembly[0]);
            m_iShown = 0;
        }
        Highlight();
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
        {
            const QSignalBlocker Blocker(m_pUi->OutputTextEdit);
            m_pUi->OutputTextEdit->setPlainText(m_Disassembly[uint32_t(iIndex)]);
        }
        m_iShown = iIndex;
        Highlight();
        return;
    }
    m_iShown = -1;
    // A selector row without a disassembly behind it: the result held fewer shaders than rows.
    if (iIndex >= 0)
        qCDebug(lcViews) << "no disassembly for shader" << iIndex << "of" << m_Disassembly.size();
    m_pUi->OutputTextEdit->clear();
    HideSelector();
}

void CShaderEditASMOutput::OnClearResults()
{
    m_Disassembly = CORVTArray<QString>();
    m_Instructions.clear();
    m_iShown = -1;
    m_Highlighted.clear();
    m_pUi->OutputTextEdit->setExtraSelections({});
    m_pUi->OutputTextEdit->clear();
    HideSelector();
}

QList<int> CShaderEditASMOutput::HighlightedBlocks() const
{
    return m_Highlighted;
}

QString CShaderEditASMOutput::DisplayText(const QString& Disassembly, const QList<SCompileInstruction>& Instructions,
                                          int iLineOffset)
{
    // The line column of the operation listing: the number that starts an instruction line. It is
    // shown moved to the document's lines and right-aligned in five places (or more), so that long
    // shaders keep their columns; other lines keep their text.
    constexpr int iWidth = 5;
    QStringList Lines = Disassembly.split(QLatin1Char('\n'));
    bool bListing = false;
    for (const SCompileInstruction& Item : Instructions)
    {
        if (!Item.bLeadingLine || Item.iDisassemblyLine < 1 || Item.iDisassemblyLine > Lines.size())
            continue;
        bListing = true;
        QString& Line = Lines[Item.iDisassemblyLine - 1];
        qsizetype i = 0;
        while (i < Line.size() && Line[i].isSpace())
            ++i;
        const qsizetype iDigits = i;
        while (i < Line.size() && Line[i].isDigit())
            ++i;
        if (i == iDigits)
            continue;
        const QString Number =
            Item.iSourceLine > 0 ? QString::number(Item.iSourceLine) : Line.mid(iDigits, i - iDigits);
        Line = Number.rightJustified(iWidth) + Line.mid(i);
    }
    // The listing's heading ("line cycles operation") lines up with the widened column.
    if (bListing)
        for (QString& Line : Lines)
            if (Line.startsWith(QLatin1String("line ")))
            {
                Line = QString(iWidth - 4, QLatin1Char(' ')) + Line;
                break;
            }
    Q_UNUSED(iLineOffset); // the instructions carry their moved lines already
    return Lines.join(QLatin1Char('\n'));
}

void CShaderEditASMOutput::ShowSourceLine(int iLine)
{
    m_iSourceLine = iLine;
    // An effect file: the shader whose code holds the line comes forward.
    auto Has = [iLine](const QList<SCompileInstruction>& Items) {
        for (const SCompileInstruction& Item : Items)
            if (Item.iSourceLine == iLine && Item.File.IsDocument())
                return true;
        return false;
    };
    if (m_iShown >= 0 && m_iShown < m_Instructions.size() && !Has(m_Instructions[m_iShown]))
        for (int i = 0; i < m_Instructions.size(); ++i)
            if (i != m_iShown && Has(m_Instructions[i]) && m_pUi->ShaderSelectCombo->count() > i)
            {
                m_pUi->ShaderSelectCombo->setCurrentIndex(i); // shows it and highlights
                return;
            }
    Highlight();
}

void CShaderEditASMOutput::Highlight()
{
    m_Highlighted.clear();
    QList<QTextEdit::ExtraSelection> Selections;
    QPlainTextEdit* pEdit = m_pUi->OutputTextEdit;
    if (m_iShown >= 0 && m_iShown < m_Instructions.size() && m_iSourceLine > 0)
    {
        QTextCharFormat Format;
        Format.setBackground(pEdit->palette().color(QPalette::Highlight).lighter(160));
        Format.setProperty(QTextFormat::FullWidthSelection, true);
        for (const SCompileInstruction& Item : m_Instructions[m_iShown])
        {
            if (Item.iSourceLine != m_iSourceLine || !Item.File.IsDocument())
                continue;
            const QTextBlock Block = pEdit->document()->findBlockByNumber(Item.iDisassemblyLine - 1);
            if (!Block.isValid())
                continue;
            QTextEdit::ExtraSelection Selection;
            Selection.cursor = QTextCursor(Block);
            Selection.format = Format;
            Selections.append(Selection);
            m_Highlighted.append(Block.blockNumber());
        }
    }
    pEdit->setExtraSelections(Selections);
    // Left where it is when the user's own cursor is on one of them already (a click that moved the
    // document's cursor comes back here).
    if (m_Highlighted.isEmpty() || m_Highlighted.contains(pEdit->textCursor().blockNumber()))
        return;
    // Into view without taking it for a click of the user's.
    m_bMovingCursor = true;
    pEdit->setTextCursor(QTextCursor(pEdit->document()->findBlockByNumber(m_Highlighted.first())));
    pEdit->ensureCursorVisible();
    m_bMovingCursor = false;
}

void CShaderEditASMOutput::OnCursorMoved()
{
    if (m_bMovingCursor || m_iShown < 0 || m_iShown >= m_Instructions.size())
        return;
    const int iBlock = m_pUi->OutputTextEdit->textCursor().blockNumber();
    for (const SCompileInstruction& Item : m_Instructions[m_iShown])
        if (Item.iDisassemblyLine - 1 == iBlock && Item.iSourceLine > 0 && Item.File.IsDocument())
        {
            emit SourceLineActivated(Item.iSourceLine);
            return;
        }
}

void CShaderEditASMOutput::OnFontChanged(const QFont& Font)
{
    m_pUi->OutputTextEdit->setFont(Font);
}
