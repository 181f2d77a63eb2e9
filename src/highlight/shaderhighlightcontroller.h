#pragma once
// CShaderHighlightController: the one owner of the syntax colour scheme and of the editor font.
// For each of the 36 colour elements it holds the built-in default format and, once the element has
// been customised (from the preference file or by the preferences page), the user's format. It
// loads the scheme once, when it is created, writes it back on SaveColours and then tells the edit
// panels to re-highlight. Failures of the preference file are reported on the debug output only;
// the scheme then falls back to the built-in table and the font to "Courier" 12.
//
// GUI thread only.

#include <QFont>
#include <QObject>
#include <QTextCharFormat>

#include "core/orvtarray.h"
#include "core/orvtstring.h"

// One entry of the scheme.
struct SSyntaxFormat
{
    CORVTString Name;
    QTextCharFormat Format;
    bool bCustomised = false;
};

class CShaderHighlightController : public QObject
{
    Q_OBJECT

public:
    // The application's instance, created (and loaded) on the first call, destroyed at exit.
    static CShaderHighlightController* Get();

    // Loads the scheme and the font from the preference file. The application uses Get(); a
    // separate instance reads the same file.
    CShaderHighlightController();

    // The format that applies to a rule type: the user's when customised, otherwise the default.
    // A rule type outside the table gets the format of element 0, "None".
    const QTextCharFormat& GetFormat(unsigned int eRuleType) const;
    const QTextCharFormat& GetDefaultFormat(unsigned int eRuleType) const;
    bool IsCustomised(unsigned int eRuleType) const;
    const QFont& GetFont() const { return m_Font; }

    // Writes every customised element and the font to the preference file and emits
    // SyntaxColoursChanged. Nothing is written and nothing emitted when the file cannot be loaded.
    void SaveColours();

    // A format as the scheme builds it: solid background and foreground brushes, the bold weight
    // when bold (otherwise no weight set) and the underline flag.
    static QTextCharFormat MakeFormat(QRgb Foreground, QRgb Background, bool bBold, bool bUnderline);

public slots:
    // Takes Format as the element's user format; the change shows after SaveColours.
    void OnSyntaxColourChanged(uint eRuleType, QTextCharFormat Format);
    void OnSetFont(QFont Font);

signals:
    void SyntaxColoursChanged();
    void FontChanged(const QFont& Font);

private:
    CORVTArray<SSyntaxFormat> m_Formats;
    CORVTArray<SSyntaxFormat> m_DefaultFormats;
    QFont m_Font;
};
