#pragma once
// CCompilerPreferencesWidget: the compiler page of the preferences dialog. The user chooses the GPU
// model whose compiler is used, or a compiler executable of their own, and the folder for temporary
// files; the chosen compiler is probed at once and its core revision, version and options are shown,
// or why it cannot be used. EnableOK tells the dialog whether the selection can be accepted: only
// while the selected compiler answers the probe. The page also holds the colours of the compile log
// and their switch, the time and memory limits of every compile, and the ordered list of folders
// searched for included files (after the document's own folder). Nothing is stored before OnSave.
// "CompareModelsCheckbox" says whether every GPU model is compiled for the Profile dock's
// comparison after each background compile (Compiler/CompareModels).

#include <QColor>
#include <QString>
#include <QWidget>
#include <memory>

#include "prefs/settings.h"

namespace Ui
{
class PathDialog;
}

class CColourSelectButton;

class CCompilerPreferencesWidget : public QWidget
{
    Q_OBJECT

public:
    // The pages of the compiler details stack.
    enum EResultPage
    {
        eSuccessPage = 0,
        eErrorPage = 1,
        eNoPathPage = 2
    };

    explicit CCompilerPreferencesWidget(QWidget* pParent = nullptr);
    ~CCompilerPreferencesWidget() override;

    // Fills the page from the compile controller's compiler settings and checks the selected compiler.
    void LoadSettings();

signals:
    void GLSLESPathChanged(QString Path);
    void CompilerTempPathChanged(QString Path);
    void ErrorColourChanged(QColor Colour);
    void WarningColourChanged(QColor Colour);
    void ShouldFormatOutputChanged(bool bFormat);
    void CompilerSelectionChanged(int iSelection);
    void EnableOK(bool bEnable);

public slots:
    void OnSave();
    void OnRetranslate();
    void OnBrowseGLSLESPath();
    void OnBrowseTempPath();
    void OnCompilerComboChanged(int iIdx);
    void OnCheckGLSLESCompiler(QString Path);
    // The include folder list: add asks for a folder (a folder already listed is selected instead),
    // remove and the moves act on the selected row.
    void OnAddIncludeFolder();
    void OnRemoveIncludeFolder();
    void OnMoveIncludeFolderUp();
    void OnMoveIncludeFolderDown();

public:
    // Adds a folder to the end of the include list unless it is listed; the row it is in.
    int AddIncludeFolder(const QString& Folder);
    QStringList GetIncludeFolders() const;

private:
    void OnCustomPathEdited();
    void MoveIncludeFolder(int iBy);
    void UpdateIncludeButtons();

    std::unique_ptr<Ui::PathDialog> m_pUi;
    CColourSelectButton* m_pErrorColourButton;
    CColourSelectButton* m_pWarningColourButton;
    Settings::SCompiler m_Settings;
};
