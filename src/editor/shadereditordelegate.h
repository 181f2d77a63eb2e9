#pragma once
// IShaderEditorDelegate: everything the tabbed editor asks of its host. The editor never shows a
// dialog itself; save prompts, file choosers, the print dialog and error boxes come from here.
// Paths cross this interface in the local 8-bit encoding with native separators.

#include <QMessageBox>

#include "core/orvtstring.h"
#include "doctypes/shaderdoctype.h"

class QPrinter;

class IShaderEditorDelegate
{
public:
    virtual ~IShaderEditorDelegate() = default;

    // The button the user pressed: Save, Discard or Cancel.
    virtual QMessageBox::StandardButton AskSaveChanges() = 0;
    // Runs the print dialog for the printer; bHasSelection offers printing the selection only.
    // Returns the dialog's result, 1 when accepted.
    virtual int ShowPrintDialog(QPrinter* pPrinter, bool bHasSelection) = 0;
    // Asks where to save a document of the type; false when the user cancelled.
    virtual bool GetSaveFileName(EShaderDocType eType, CORVTString& Path) = 0;
    // Asks for a file to open; false when the user cancelled.
    virtual bool GetOpenFileName(CORVTString& Path) = 0;
    // Reports a failed read or write of Path with the reader's or writer's message.
    virtual void ShowFileError(const CORVTString& Path, const CORVTString& Message) = 0;
};
