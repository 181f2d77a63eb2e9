#pragma once
// CCompileDialog: compiles the current document's file from disk with options the user chooses:
// the switches of the selected GLSL ES compiler, or a free command line with placeholders for the
// file's directory and names and for an output directory. The preview under the options shows the
// command line while it is edited; accepting hands the final line to the compile controller, whose
// result then shows in the views like any other compile. The custom command line is remembered in
// the general settings; the output directory always starts from the stored compile output path.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "core/orvthash.h"
#include "core/orvtstring.h"
#include "doctypes/shaderdoctype.h"

namespace Ui
{
class CompileDialog;
}

class CCompileDialog : public QDialog
{
    Q_OBJECT

public:
    // The item data of the "Custom Commandline" entry of the type combo.
    static constexpr int kCustomCommandType = -1;
    // The pages of the options stack.
    static constexpr int kCompilerOptionsPage = 0;
    static constexpr int kCustomCommandPage = 1;

    // PanelID, eType and FileName are those of the document to compile.
    CCompileDialog(QWidget* pParent, const CORVTHash& PanelID, EShaderDocType eType, const CORVTString& FileName);
    ~CCompileDialog() override;

    // The command line as it is shown (bForDisplay) or as it is run, from the current state of the form.
    CORVTString GenerateCommandLine(bool bForDisplay) const;

    // The pieces of command-line generation, free of the form.
    //
    // Replaces "%i%" (the file's absolute directory), "%f%" (its name), "%b%" (its name without the
    // last suffix), "%o%" (OutputDirectory as typed) and "%I%" (IncludeOptions, the -I options of
    // the include folders) in one pass, so text that a replacement brings in is never replaced again.
    static QString SubstitutePlaceholders(const QString& Command, const QString& FileName,
                                          const QString& OutputDirectory, const QString& IncludeOptions = QString());
    // Puts double quotes around every word (starting at a word character or a slash) that does not
    // follow a double quote or a minus sign; after such a word the search resumes at the next double
    // quote, so an option's value and a word the user quoted stay as they are.
    static QString QuoteWords(const QString& Command);
    // The custom command with its placeholders replaced and its words quoted; "Invalid commandline"
    // for an empty command.
    static CORVTString CustomCommandLine(const QString& Command, const QString& FileName,
                                         const QString& OutputDirectory, const QString& IncludeOptions = QString());
    // What "%I%" stands for with the document FileName: "-I DIR" for its own folder and then every
    // configured include folder, each folder quoted.
    static QString IncludePlaceholderValue(const QString& FileName);
    // The compiler's command line for a document of type iType (an effect type gives the
    // "<OEFShaders>" form that the compile job expands per shader). uiOptionFlags are the chosen
    // switches; the stage switch follows from the type. IncludeFolders, when the compiler offers
    // -I, are passed after the switches, in order.
    static CORVTString CompilerCommandLine(const CORVTString& Compiler, const QString& FileName,
                                           const QString& OutputDirectory, int iType, uint32_t uiOptionFlags,
                                           bool bForDisplay, const QStringList& IncludeFolders = QStringList());

public slots:
    void OnCompile();
    void OnBrowseOutputDirectory();
    void OnChangeCompileType(int iIndex);
    void OnGenerateCommandline();
    void OnRetranslate();

signals:
    void CompileFile(const CORVTHash& PanelID, const CORVTString& FileName, const CORVTString& CommandLine,
                     EShaderDocType eType);

private:
    void ShowPageFor(int iIndex);
    uint32_t CheckedOptionFlags() const;

    std::unique_ptr<Ui::CompileDialog> m_pUi;
    CORVTHash m_PanelID;
    EShaderDocType m_eType;
    CORVTString m_FileName; // native separators, UTF-8
};
