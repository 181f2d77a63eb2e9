/*
 * Lets the user choose a shader type with its switches and an output folder, or write a free
 * command line, and previews the resulting command. The chosen type selects a page of the options
 * stack, and GenerateCommandLine goes by that page when it picks a builder. The builders work on
 * their parameters and read no widget. Changing the type, a switch or the free command rebuilds
 * the preview; on OK the command is built again in its runnable form and leaves through the
 * CompileFile signal for the controller.
 */
#include "compile/dialogs/compiledialog.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>

#include "compile/compilercatalogue.h"
#include "compile/compileresult.h"
#include "compile/shadereditcontroller.h"
#include "compile/dialogs/dialogslog.h"
#include "compile/dialogs/utf8text.h"
#include "app/guicontroller.h"
#include "app/uistring.h"
#include "ui_compiledialog.h"

Q_LOGGING_CATEGORY(lcCompileDialogs, "orv.compile.dialogs", QtWarningMsg)

namespace
{
// Holds the place of the input and output paths in the command line of an effect type;
// CompilerCommandLine inserts it.
const char kOEFShaders[] = "<OEFShaders>";
} // namespace

CCompileDialog::CCompileDialog(QWidget* pParent, const CORVTHash& PanelID, EShaderDocType eType,
                               const CORVTString& FileName)
    : QDialog(pParent), m_pUi(std::make_unique<Ui::CompileDialog>()), m_PanelID(PanelID), m_eType(eType),
      m_FileName(ToUTF8(QDir::toNativeSeparators(FromUTF8(FileName))))
{
    m_pUi->setupUi(this);
    CShaderEditController* pController = CShaderEditController::GetInstance();

    // The types the compiler understands, in the order of the family tree, then the free command line.
    const DocTypeFamilyTree& Tree = pController->GetDocTypeFamilyTree();
    // Each entry carries its type number as item data. All later lookups go by that number, so
    // neither the position nor the translated text of an entry matters.
    for (auto Family = Tree.cbegin(); Family != Tree.cend(); ++Family)
    {
        for (auto Type = Family.value().cbegin(); Type != Family.value().cend(); ++Type)
        {
            if (CShaderEditController::IsBackgroundCompileType(Type.key()))
                m_pUi->compilerTypeComboBox->addItem(Type.value(), int(Type.key()));
        }
    }
    m_pUi->compilerTypeComboBox->addItem(GetUIString(11), kCustomCommandType);

    // Only the switches the selected compiler accepts are offered.
    const uint32_t uiSupported = pController->GetSupportedCompilerFlags();
    const struct
    {
        QCheckBox* pBox;
        uint32_t uiFlag;
    } Options[] = {{m_pUi->CompOptGLSLES_nowarn, eCompileFlagNoWarn},
                   {m_pUi->CompOptGLSLES_profile, eCompileFlagProfile},
                   {m_pUi->CompOptGLSLES_perfsim, eCompileFlagPerfSim},
                   {m_pUi->CompOptGLSLES_asm, eCompileFlagDisasm}};
    bool bAnyOffered = false;
    for (const auto& Option : Options)
    {
        if (!(uiSupported & Option.uiFlag))
        {
            // CheckedOptionFlags asks only whether a box is checked, not whether it is visible. A
            // hidden box left checked would still pass its switch to the compiler.
            Option.pBox->setChecked(false);
            Option.pBox->hide();
        }
        else
        {
            bAnyOffered = true;
        }
    }
    // An empty page would look broken; say why it is empty instead.
    m_pUi->CompOptGLSLES_none->setVisible(!bAnyOffered);

    const Settings::SGeneral& General = CGUIController::GetInstance()->GetGeneralSettings();
    m_pUi->outputDirectoryTextEdit->setText(FromUTF8(General.CompileOutputPath));
    m_pUi->CompOptCust_cmd->setPlainText(FromUTF8(General.CustomCommand));

    // The signals are connected only now that the fields are filled, so adding entries and setting
    // texts above does not run the slots on a half-built dialog. Slots run in the order they were
    // connected: the dialog is accepted first, then OnCompile reads the widgets, which must
    // therefore still exist at that point.
    connect(m_pUi->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_pUi->buttonBox, &QDialogButtonBox::accepted, this, &CCompileDialog::OnCompile);
    connect(m_pUi->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_pUi->compilerTypeComboBox, &QComboBox::currentIndexChanged, this, &CCompileDialog::OnChangeCompileType);
    connect(m_pUi->browseOutputButton, &QPushButton::clicked, this, &CCompileDialog::OnBrowseOutputDirectory);
    for (const auto& Option : Options)
        connect(Option.pBox, &QCheckBox::clicked, this, &CCompileDialog::OnGenerateCommandline);
    connect(m_pUi->CompOptCust_cmd, &QPlainTextEdit::textChanged, this, &CCompileDialog::OnGenerateCommandline);
    connect(this, &CCompileDialog::CompileFile, pController, &CShaderEditController::OnCompileFile);

    OnRetranslate();

    // A type that is not in the list, because it is no background compile type, falls back to the
    // free command entry. That entry was added unconditionally above, so the second search finds
    // it.
    int iIndex = m_pUi->compilerTypeComboBox->findData(int(eType));
    if (iIndex < 0)
        iIndex = m_pUi->compilerTypeComboBox->findData(kCustomCommandType);
    {
        // The page and the preview are set below also when the entry is already the current one.
        const QSignalBlocker Blocker(m_pUi->compilerTypeComboBox);
        m_pUi->compilerTypeComboBox->setCurrentIndex(iIndex);
    }
    ShowPageFor(iIndex);
}

CCompileDialog::~CCompileDialog() = default;

// Sets the labels from the string table again, so it can be called at any time after setupUi. In
// the type list only the free command entry is renamed; the other entries keep the names they were
// added with.
void CCompileDialog::OnRetranslate()
{
    setWindowTitle(GetUIString(8));
    m_pUi->compilerTypeLabel->setText(GetUIString(41));
    m_pUi->CompileOptionsGroup->setTitle(GetUIString(9));
    m_pUi->CompOptGLSLES_nowarn->setText(GetUIString(13));
    m_pUi->CompOptGLSLES_profile->setText(GetUIString(19));
    m_pUi->CompOptGLSLES_perfsim->setText(GetUIString(18));
    m_pUi->CompOptGLSLES_asm->setText(GetUIString(17));
    m_pUi->CompOptCust_labelSourceDirVal->setText(GetUIString(38));
    m_pUi->CompOptCust_labelSourceFilenameVal->setText(GetUIString(39));
    m_pUi->CompOptCust_labelSourceFilenameNoExtVal->setText(GetUIString(40));
    m_pUi->CompOptCust_labelOutputDirVal->setText(GetUIString(27));
    m_pUi->OutputGroup->setTitle(GetUIString(26));
    m_pUi->outputLabel->setText(GetUIString(12));
    m_pUi->browseOutputButton->setText(GetUIString(1));
    m_pUi->CommandLineGroup->setTitle(GetUIString(5));
    if (QPushButton* pOK = m_pUi->buttonBox->button(QDialogButtonBox::Ok))
        pOK->setText(GetUIString(6));
    if (QPushButton* pCancel = m_pUi->buttonBox->button(QDialogButtonBox::Cancel))
        pCancel->setText(GetUIString(2));
    // The entry is searched by its data because its position depends on how many types were listed
    // before it.
    const int iCustom = m_pUi->compilerTypeComboBox->findData(kCustomCommandType);
    if (iCustom >= 0)
        m_pUi->compilerTypeComboBox->setItemText(iCustom, GetUIString(11));
}

void CCompileDialog::OnChangeCompileType(int iIndex)
{
    // A direct call has no sender and is ignored; the constructor therefore calls ShowPageFor
    // itself.
    if (!qobject_cast<QComboBox*>(sender()))
        return;
    ShowPageFor(iIndex);
}

// Selects the options page for an entry, then refreshes the preview. The page has to be set first,
// because GenerateCommandLine reads it. An index without data, such as -1, or a type that matches
// neither case leaves the page as it is, but the preview is still rebuilt.
void CCompileDialog::ShowPageFor(int iIndex)
{
    const QVariant Data = m_pUi->compilerTypeComboBox->itemData(iIndex);
    if (Data.isValid())
    {
        const int iType = Data.toInt();
        if (iType == kCustomCommandType)
            m_pUi->CompileOptsStack->setCurrentIndex(kCustomCommandPage);
        else if (iType == eDocGLSLESVertex || iType == eDocGLSLESFragment || iType == eDocOEFGLSLES)
            m_pUi->CompileOptsStack->setCurrentIndex(kCompilerOptionsPage);
    }
    OnGenerateCommandline();
}

void CCompileDialog::OnGenerateCommandline()
{
    m_pUi->commandlineTextLabel->setText(FromUTF8(GenerateCommandLine(true)));
}

void CCompileDialog::OnBrowseOutputDirectory()
{
    const QString Directory =
        QFileDialog::getExistingDirectory(this, GetUIString(34), QString(), QFileDialog::ShowDirsOnly);
    // The folder dialog returns an empty string when it is cancelled; the old folder then stays.
    if (Directory.isEmpty())
        return;
    m_pUi->outputDirectoryTextEdit->setText(QDir::toNativeSeparators(Directory));
    // The constructor connects no signal of the folder field to the preview, so it is refreshed
    // here.
    OnGenerateCommandline();
}

void CCompileDialog::OnCompile()
{
    CGUIController* pGUI = CGUIController::GetInstance();
    const CORVTString Command = ToUTF8(m_pUi->CompOptCust_cmd->toPlainText());
    // The free command is remembered whenever its text differs from the stored one, even if
    // another page is showing. Only this field changes in the copy of the settings, and the flag
    // passed along names it.
    if (Command != pGUI->GetGeneralSettings().CustomCommand)
    {
        Settings::SGeneral General = pGUI->GetGeneralSettings();
        General.CustomCommand = Command;
        pGUI->SetGeneralSettings(General, Settings::eGeneralCustomCommand);
    }
    // The command is built anew instead of being taken from the preview label, whose text is in
    // the display form and may differ, for example by the ".*" behind the output base.
    const CORVTString CommandLine = GenerateCommandLine(false);
    qCDebug(lcCompileDialogs, "compile of %s: %s", m_FileName.c_str(), CommandLine.c_str());
    emit CompileFile(m_PanelID, m_FileName, CommandLine, m_eType);
}

uint32_t CCompileDialog::CheckedOptionFlags() const
{
    uint32_t uiFlags = 0;
    if (m_pUi->CompOptGLSLES_nowarn->isChecked())
        uiFlags |= eCompileFlagNoWarn;
    if (m_pUi->CompOptGLSLES_profile->isChecked())
        uiFlags |= eCompileFlagProfile;
    if (m_pUi->CompOptGLSLES_perfsim->isChecked())
        uiFlags |= eCompileFlagPerfSim;
    if (m_pUi->CompOptGLSLES_asm->isChecked())
        uiFlags |= eCompileFlagDisasm;
    return uiFlags;
}

// Builds the command for the current page. The free command is the same text for display and for
// running, as bForDisplay does not reach it. A page that is neither of the two known ones gets a
// line with an empty compiler path, no switches and no include folders.
CORVTString CCompileDialog::GenerateCommandLine(bool bForDisplay) const
{
    const QString FileName = FromUTF8(m_FileName);
    const QString OutputDirectory = m_pUi->outputDirectoryTextEdit->text();
    if (m_pUi->CompileOptsStack->currentIndex() == kCustomCommandPage)
        return CustomCommandLine(m_pUi->CompOptCust_cmd->toPlainText(), FileName, OutputDirectory,
                                 IncludePlaceholderValue(FileName));

    const QVariant Data = m_pUi->compilerTypeComboBox->currentData();
    // Without a current entry the free command type is used, which in CompilerCommandLine adds no
    // shader stage flag and skips the effect branch.
    const int iType = Data.isValid() ? Data.toInt() : kCustomCommandType;
    if (m_pUi->CompileOptsStack->currentIndex() == kCompilerOptionsPage)
    {
        // The file is compiled where it is, so its own folder would be searched anyway; it still
        // goes first, as for a background compile, so both read the same files.
        const CShaderEditController* pController = CShaderEditController::GetInstance();
        const QStringList Folders =
            pController->CompilerOffersIncludes() ? pController->IncludeSearchFolders(FileName) : QStringList();
        return CompilerCommandLine(pController->GetCompilerPath(), FileName, OutputDirectory, iType,
                                   CheckedOptionFlags(), bForDisplay, Folders);
    }
    return CompilerCommandLine(CORVTString(), FileName, OutputDirectory, iType, 0, bForDisplay);
}

// Gives the text that replaces %I%. White space at both ends is cut, so the spacing around the
// placeholder is the one in the user's command.
QString CCompileDialog::IncludePlaceholderValue(const QString& FileName)
{
    const QStringList Folders = CShaderEditController::GetInstance()->IncludeSearchFolders(FileName);
    return FromUTF8(BuildIncludeOptions(Folders)).trimmed();
}

// Replaces the placeholders in one pass from left to right. Inserted values are not scanned again,
// so a file name that itself contains "%o%" stays intact. With /src/a.b.frag and the folder /out,
// "%f% %o%/%b%.bin" becomes "a.b.frag /out/a.b.bin".
QString CCompileDialog::SubstitutePlaceholders(const QString& Command, const QString& FileName,
                                               const QString& OutputDirectory, const QString& IncludeOptions)
{
    const QFileInfo Info(FileName);
    const struct
    {
        QLatin1StringView Placeholder;
        QString Value;
    } Replacements[] = {{QLatin1StringView("%i%"), QDir::toNativeSeparators(Info.absolutePath())},
                        {QLatin1StringView("%f%"), Info.fileName()},
                        {QLatin1StringView("%b%"), Info.completeBaseName()},
                        {QLatin1StringView("%o%"), OutputDirectory},
                        {QLatin1StringView("%I%"), IncludeOptions}};

    QString Result;
    Result.reserve(Command.size());
    qsizetype iPos = 0;
    while (iPos < Command.size())
    {
        bool bReplaced = false;
        for (const auto& Replacement : Replacements)
        {
            // The comparison is case-sensitive, which keeps %i% (source folder) and %I% (include
            // options) apart. Text that matches no placeholder, such as "%x%", is copied character
            // by character.
            if (QStringView(Command).mid(iPos).startsWith(Replacement.Placeholder))
            {
                Result += Replacement.Value;
                iPos += Replacement.Placeholder.size();
                bReplaced = true;
                break;
            }
        }
        if (!bReplaced)
            Result += Command.at(iPos++);
    }
    return Result;
}

// Puts double quotes around bare words and leaves options and quoted text alone: cc a.frag -s
// becomes "cc" "a.frag" -s. The text grows while it is scanned, so every position is taken from
// the current Text and not from Command.
QString CCompileDialog::QuoteWords(const QString& Command)
{
    // A word starts at a word character or, as absolute paths here do, at a slash; the classes are
    // Unicode ones, so names in any script count as words.
    static const QRegularExpression Word(QStringLiteral("[\\w/]"), QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression WordEnd(QStringLiteral("\\s|$"), QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression Quote(QStringLiteral("\""));

    QString Text = Command;
    qsizetype iFrom = 0;
    for (;;)
    {
        const QRegularExpressionMatch WordMatch = Word.match(Text, iFrom);
        if (!WordMatch.hasMatch())
            break;
        const qsizetype iWord = WordMatch.capturedStart();
        const QChar chBefore = iWord > 0 ? Text.at(iWord - 1) : QChar();
        if (iWord == 0 || (chBefore != QLatin1Char('"') && chBefore != QLatin1Char('-')))
        {
            Text.insert(iWord, QLatin1Char('"'));
            // The opening quote has pushed the word one place to the right, so its first character
            // is now at iWord + 1. The word ends at the next white space or at the end of the
            // text.
            const QRegularExpressionMatch EndMatch = WordEnd.match(Text, iWord + 1);
            const qsizetype iEnd = EndMatch.hasMatch() ? EndMatch.capturedStart() : Text.size();
            Text.insert(iEnd, QLatin1Char('"'));
            // Scanning resumes at the closing quote just inserted. It is no word character, so the
            // same word is not matched twice and the loop moves forward.
            iFrom = iEnd;
        }
        else
        {
            // A quoted word or an option's value: leave everything up to the next double quote.
            const QRegularExpressionMatch QuoteMatch = Quote.match(Text, iWord);
            // With no further quote the rest of the text stays as written.
            if (!QuoteMatch.hasMatch())
                break;
            iFrom = QuoteMatch.capturedStart();
        }
    }
    return Text;
}

// Placeholders must be replaced before words are quoted. The other way round, QuoteWords would
// find the "f" inside %f% and turn it into %"f%", which no longer matches any placeholder.
CORVTString CCompileDialog::CustomCommandLine(const QString& Command, const QString& FileName,
                                              const QString& OutputDirectory, const QString& IncludeOptions)
{
    if (Command.isEmpty())
        return CORVTString(GetUIStringUTF8(21).constData());
    return ToUTF8(QuoteWords(SubstitutePlaceholders(Command, FileName, OutputDirectory, IncludeOptions)));
}

// Builds the command for the compiler from the type, the switches and the include folders.
// Fragment and vertex types add their stage flag; other types add none. Effect types get a marker
// where the others get an input file and an output base.
CORVTString CCompileDialog::CompilerCommandLine(const CORVTString& Compiler, const QString& FileName,
                                                const QString& OutputDirectory, int iType, uint32_t uiOptionFlags,
                                                bool bForDisplay, const QStringList& IncludeFolders)
{
    // Both branches append these options directly to the finished line and add no separator of
    // their own.
    const CORVTString IncludeOptions = BuildIncludeOptions(IncludeFolders, bForDisplay);
    uint32_t uiFlags = uiOptionFlags;
    if (iType == eDocGLSLESFragment)
        uiFlags |= eCompileFlagFragment;
    else if (iType == eDocGLSLESVertex)
        uiFlags |= eCompileFlagVertex;

    // The free command type is ruled out first because it is not a document type, so its bits must
    // not be tested against the effect mask.
    if (iType != kCustomCommandType && (uint32_t(iType) & eDocEffectMask))
    {
        // The compile job puts each shader's input and output base where the marker stands.
        CORVTString Line = BuildCommandLine(Compiler, CORVTString(), CORVTString(), uiFlags, bForDisplay);
        // The marker goes right behind the first separator, which is a line feed in the display
        // form and a space in the runnable one. A line without a separator gets it at the end.
        const uint32_t uiSeparator = Line.find_first_of(bForDisplay ? '\n' : ' ');
        CORVTString Result;
        if (uiSeparator == CORVTString::npos)
            Result = Line + kOEFShaders;
        else
            Result = Line.left(uiSeparator + 1) + kOEFShaders + Line.substr(uiSeparator + 1);
        return Result + IncludeOptions;
    }

    // The base name stops at the first dot: a.b.frag with the folder /out gives /out/a, which the
    // preview shows as /out/a.*. The runnable command gets the base without the pattern.
    QString OutputBase = OutputDirectory + QDir::separator() + QFileInfo(FileName).baseName();
    if (bForDisplay)
        OutputBase += QStringLiteral(".*");
    return BuildCommandLine(Compiler, ToUTF8(FileName), ToUTF8(OutputBase), uiFlags, bForDisplay) + IncludeOptions;
}
