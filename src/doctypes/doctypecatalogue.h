#pragma once
// CDocTypeCatalogue: the fixed catalogue of document formats behind the file dialogs, the family
// tree behind the new-file dialog and the type selectors, and the two filter strings. The compile
// controller builds one at start-up and hands it out; its content never changes except for a row's
// filter, which the save dialog replaces with the filter the user last picked for that row.

#include <QMap>
#include <QString>

#include "core/orvtarray.h"
#include "doctypes/shaderdoctype.h"

// One catalogue row: a type (48 for the row that covers both effect types), its display name, its
// extension without the dot and its file-dialog filter, "Name (*.ext)".
struct SFileFormatSpecifier
{
    EShaderDocType eType = eDocPlainText;
    QString Name;
    QString Extension;
    QString Filter;

    SFileFormatSpecifier() = default;
    SFileFormatSpecifier(EShaderDocType eRowType, const QString& RowName, const QString& RowExtension)
        : eType(eRowType), Name(RowName), Extension(RowExtension),
          Filter(RowName + QStringLiteral(" (*.") + RowExtension + QStringLiteral(")"))
    {
    }
};

// Family mask -> (type -> display name), both in ascending numeric order.
using DocTypeFamilyTree = QMap<unsigned int, QMap<EShaderDocType, QString>>;

class CDocTypeCatalogue
{
public:
    // Builds the eleven rows, the family tree and the filters; the message table must be usable.
    CDocTypeCatalogue();

    const CORVTArray<SFileFormatSpecifier>& GetFormats() const { return m_Formats; }
    const DocTypeFamilyTree& GetFamilyTree() const { return m_FamilyTree; }
    // "Plain Text (*.txt);;GLSL:ES Vertex Shader (*.vsh);;..." one entry per row, in row order.
    const QString& GetFilterList() const { return m_FilterList; }
    // "All supported formats (*.txt *.vsh ... *.cl );;" + the filter list + ";;All files (*.*)":
    // what the open and save dialogs offer.
    const QString& GetCompleteFilter() const { return m_CompleteFilter; }

    // The first row whose type shares a bit with eType, or -1 (plain text has none).
    int FindFormatRow(EShaderDocType eType) const;
    // The filter of a row, to preselect it in the save dialog; empty for -1.
    QString GetRowFilter(int iRow) const;
    // Takes over the filter the user picked in the save dialog for the row (ignored for -1).
    void SetRowFilter(int iRow, const QString& Filter);

private:
    CORVTArray<SFileFormatSpecifier> m_Formats;
    DocTypeFamilyTree m_FamilyTree;
    QString m_FilterList;
    QString m_CompleteFilter;
};
