/*
 * Builds the format rows, the family tree and the two joined filter strings once, in the
 * constructor; the rows come first because the strings are assembled from them. Callers then turn
 * a type into a row index and use that index to read or replace the row's filter. An index without
 * a row yields an empty filter or leaves the rows unchanged.
 */
#include "doctypes/doctypecatalogue.h"

#include <QLoggingCategory>

#include "core/messagetable.h"

Q_LOGGING_CATEGORY(lcDocTypes, "orv.doctypes", QtWarningMsg)

CDocTypeCatalogue::CDocTypeCatalogue()
{
    // Row order sets the order of the dialog entries and which row FindFormatRow meets first.
    static const struct
    {
        EShaderDocType eType;
        const char* pExtension;
    } Rows[] = {{eDocPlainText, "txt"},   {eDocGLSLESVertex, "vsh"},  {eDocGLSLESFragment, "fsh"},
                {eDocGLSLVertex, "vert"}, {eDocGLSLFragment, "frag"}, {eDocEffectMask, "oef"},
                {eDocHLSLVertex, "vs"},   {eDocHLSLFragment, "ps"},   {eDocHLSLGeometry, "gs"},
                {eDocHLSLFX, "fx"},       {eDocOpenCLKernel, "cl"}};

    for (const auto& Row : Rows)
    {
        // The one row for both effect types carries the desktop effect file's name.
        const QString Name = DocTypeName(Row.eType == eDocEffectMask ? eDocOEFGLSL : Row.eType);
        m_Formats.Append(SFileFormatSpecifier(Row.eType, Name, QString::fromLatin1(Row.pExtension)));
    }

    static const struct
    {
        unsigned int uiFamily;
        EShaderDocType eType;
    } Leaves[] = {{eDocFamilyPlainText, eDocPlainText},   {eDocFamilyGLSLES, eDocGLSLESVertex},
                  {eDocFamilyGLSLES, eDocGLSLESFragment}, {eDocFamilyGLSLES, eDocOEFGLSLES},
                  {eDocFamilyGLSL, eDocGLSLVertex},       {eDocFamilyGLSL, eDocGLSLFragment},
                  {eDocFamilyGLSL, eDocOEFGLSL},          {eDocFamilyHLSL, eDocHLSLVertex},
                  {eDocFamilyHLSL, eDocHLSLFragment},     {eDocFamilyHLSL, eDocHLSLGeometry},
                  {eDocFamilyHLSL, eDocHLSLFX},           {eDocFamilyOpenCL, eDocOpenCLKernel}};
    // Both effect types are leaves of their own here, though they share one format row: twelve
    // leaves against eleven rows.
    for (const auto& Leaf : Leaves)
        m_FamilyTree[Leaf.uiFamily].insert(Leaf.eType, DocTypeName(Leaf.eType));

    QString AllExtensions;
    for (uint32_t i = 0; i < m_Formats.GetSize(); ++i)
    {
        if (i > 0)
            m_FilterList += QStringLiteral(";;");
        m_FilterList += m_Formats[i].Filter;
        // Each pattern brings its own trailing space, so the list ends in "*.cl " before the
        // closing bracket.
        AllExtensions += QStringLiteral("*.") + m_Formats[i].Extension + QLatin1Char(' ');
    }
    m_CompleteFilter = MessageText(1) + QStringLiteral(" (") + AllExtensions + QStringLiteral(");;") + m_FilterList +
                       QStringLiteral(";;") + MessageText(0) + QStringLiteral(" (*.*)");
}

int CDocTypeCatalogue::FindFormatRow(EShaderDocType eType) const
{
    // A bit test rather than equality lets either effect type find the shared mask row.
    for (uint32_t i = 0; i < m_Formats.GetSize(); ++i)
        if (m_Formats[i].eType & eType)
            return static_cast<int>(i);
    return -1;
}

QString CDocTypeCatalogue::GetRowFilter(int iRow) const
{
    // The check comes before the cast, which would turn -1 into a huge index.
    if (iRow < 0 || iRow >= static_cast<int>(m_Formats.GetSize()))
        return QString();
    return m_Formats[static_cast<uint32_t>(iRow)].Filter;
}

void CDocTypeCatalogue::SetRowFilter(int iRow, const QString& Filter)
{
    if (iRow < 0 || iRow >= static_cast<int>(m_Formats.GetSize()))
    {
        qCDebug(lcDocTypes) << "filter for row" << iRow << "ignored: the catalogue has" << m_Formats.GetSize()
                            << "rows";
        return;
    }
    // Only the row changes; both joined strings keep the text built in the constructor.
    m_Formats[static_cast<uint32_t>(iRow)].Filter = Filter;
}
