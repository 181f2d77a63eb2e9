/*
 * Keeps the syntax colour scheme in two parallel arrays indexed by rule type, one for the user's
 * formats and one for the built-in defaults. The constructor sizes both arrays, then fills them
 * from the element table and the preference file, and a flag on each user entry decides which of
 * the two a lookup returns. The slots change only the state in memory. SaveColours is the step
 * that writes that state back and announces new colours.
 */
#include "highlight/shaderhighlightcontroller.h"

#include <QBrush>
#include <QDebug>
#include <QLoggingCategory>
#include <QRgb>
#include <type_traits>

#include "highlight/syntaxelement.h"
#include "prefs/orvpreferences.h"
#include "prefs/settings.h"

Q_LOGGING_CATEGORY(lcHighlight, "orv.highlight.scheme", QtWarningMsg)

// The element table keeps its colours as plain 0xAARRGGBB words so that it needs no Qt Gui.
static_assert(std::is_same_v<QRgb, decltype(SSyntaxElement::Foreground)>);

namespace
{
// pValue brings its own slash, so an element named "X" with "/Bold" gives the colours group
// followed by "X/Bold". Loading and saving both build their keys here and so stay in step.
CORVTString ElementKey(const CORVTString& Name, const char* pValue)
{
    return CORVTString(Settings::Keys::ColoursGroup) + Name + pValue;
}
} // namespace

CShaderHighlightController* CShaderHighlightController::Get()
{
    static CShaderHighlightController* pInstance = new CShaderHighlightController;
    return pInstance;
}

QTextCharFormat CShaderHighlightController::MakeFormat(QRgb Foreground, QRgb Background, bool bBold, bool bUnderline)
{
    QTextCharFormat Format;
    // fromRgb(QRgb) ignores the alpha byte: 0x80FF0000 becomes the same opaque red as 0xFFFF0000.
    Format.setBackground(QBrush(QColor::fromRgb(Background)));
    Format.setForeground(QBrush(QColor::fromRgb(Foreground)));
    if (bBold)
        Format.setFontWeight(QFont::Bold);
    Format.setFontUnderline(bUnderline);
    return Format;
}

CShaderHighlightController::CShaderHighlightController()
{
    // Both arrays get all their entries first, because the loop below and the lookups index them
    // directly.
    for (unsigned int i = 0; i < SyntaxElementCount; ++i)
    {
        m_Formats.Append(SSyntaxFormat());
        m_DefaultFormats.Append(SSyntaxFormat());
    }
    // "Courier" is looked up by fontconfig; the hint makes any fallback a fixed-pitch face.
    m_Font = QFont(QStringLiteral("Courier"), 12);
    m_Font.setStyleHint(QFont::TypeWriter);

    CORVPreferences Store(Settings::ApplicationName, Settings::ApplicationScope);
    CORVTString Error;
    const bool bLoaded = Store.Load(Error, true);
    if (!bLoaded)
        qDebug("Failed to load Preference file: %s", Error.c_str());

    for (unsigned int i = 0; i < SyntaxElementCount; ++i)
    {
        const SSyntaxElement& Row = GetSyntaxElement(i);
        // The name is set even for an element that is not customised, since SaveColours builds its
        // keys from it if the user changes the element later.
        m_Formats[i].Name = Row.Name;
        const CORVTString Prefix = CORVTString(Settings::Keys::ColoursGroup) + Row.Name;
        // An element missing from the file keeps bCustomised false and an empty format, so
        // GetFormat goes on to the default.
        if (bLoaded && Store.Exists(Prefix))
        {
            // The store holds signed integers, so an opaque colour goes through as a negative
            // number: 0xFFFF0000 is -65536, and the cast back restores the same bits.
            int iBackground = static_cast<int>(Row.Background);
            int iForeground = static_cast<int>(Row.Foreground);
            bool bBold = Row.bBold;
            bool bUnderline = Row.bUnderline;
            // Each value falls back to the table on its own; a failed read leaves it untouched.
            Store.GetInt(ElementKey(Row.Name, "/Background"), iBackground);
            Store.GetInt(ElementKey(Row.Name, "/Foreground"), iForeground);
            Store.GetBool(ElementKey(Row.Name, "/Bold"), bBold);
            Store.GetBool(ElementKey(Row.Name, "/Underline"), bUnderline);
            m_Formats[i].Format =
                MakeFormat(static_cast<QRgb>(iForeground), static_cast<QRgb>(iBackground), bBold, bUnderline);
            m_Formats[i].bCustomised = true;
        }
        m_DefaultFormats[i].Name = Row.Name;
        m_DefaultFormats[i].Format = MakeFormat(Row.Foreground, Row.Background, Row.bBold, Row.bUnderline);
        m_DefaultFormats[i].bCustomised = true;
    }

    if (bLoaded)
    {
        CORVTString Face;
        if (Store.GetString(Settings::Keys::FontFace, Face) == CORVPreferences::SUCCESS)
            m_Font.setFamily(QString::fromUtf8(Face.c_str(), Face.size())); // written as UTF-8 by SaveColours
        int iSize = 0;
        // A font sized in pixels reports a point size of -1, which SaveColours would store; the
        // check keeps 12 in that case.
        if (Store.GetInt(Settings::Keys::FontSize, iSize) == CORVPreferences::SUCCESS && iSize > 0)
            m_Font.setPointSize(iSize);
    }
}

const QTextCharFormat& CShaderHighlightController::GetFormat(unsigned int eRuleType) const
{
    if (eRuleType >= SyntaxElementCount)
        eRuleType = 0;
    return m_Formats[eRuleType].bCustomised ? m_Formats[eRuleType].Format : m_DefaultFormats[eRuleType].Format;
}

const QTextCharFormat& CShaderHighlightController::GetDefaultFormat(unsigned int eRuleType) const
{
    return m_DefaultFormats[eRuleType < SyntaxElementCount ? eRuleType : 0].Format;
}

bool CShaderHighlightController::IsCustomised(unsigned int eRuleType) const
{
    return eRuleType < SyntaxElementCount && m_Formats[eRuleType].bCustomised;
}

// The new format replaces the entry in place, so GetFormat returns it at once, but it reaches the
// file only through SaveColours.
void CShaderHighlightController::OnSyntaxColourChanged(uint eRuleType, QTextCharFormat Format)
{
    if (eRuleType >= SyntaxElementCount)
    {
        qCWarning(lcHighlight) << "colour change for rule type" << eRuleType << "ignored: no such element";
        return;
    }
    m_Formats[eRuleType].Format = Format;
    m_Formats[eRuleType].bCustomised = true;
}

// Unlike a colour change, a new font is announced immediately; it too is stored only by
// SaveColours.
void CShaderHighlightController::OnSetFont(QFont Font)
{
    m_Font = Font;
    emit FontChanged(m_Font);
}

void CShaderHighlightController::SaveColours()
{
    CORVPreferences Store(Settings::ApplicationName, Settings::ApplicationScope);
    CORVTString Error;
    if (!Store.Load(Error, true))
    {
        qDebug("Failed to load Preference file: %s", Error.c_str());
        return;
    }
    for (unsigned int i = 0; i < SyntaxElementCount; ++i)
    {
        const SSyntaxFormat& Entry = m_Formats[i];
        // Skipped elements get no keys from here, so they continue to follow the built-in table on
        // the next load.
        if (!Entry.bCustomised)
            continue;
        Store.SetInt(ElementKey(Entry.Name, "/Background"), static_cast<int>(Entry.Format.background().color().rgb()));
        Store.SetInt(ElementKey(Entry.Name, "/Foreground"), static_cast<int>(Entry.Format.foreground().color().rgb()));
        // Only a yes or no is stored: a DemiBold format is saved as bold and comes back as
        // QFont::Bold, while an unset weight reads as Normal and is saved as not bold.
        Store.SetBool(ElementKey(Entry.Name, "/Bold"), Entry.Format.fontWeight() > QFont::Normal);
        Store.SetBool(ElementKey(Entry.Name, "/Underline"), Entry.Format.fontUnderline());
    }
    // Emitted before Save, so directly connected listeners must take the colours from GetFormat,
    // not from the file, and they are told even if Save then fails.
    emit SyntaxColoursChanged();
    Store.SetString(Settings::Keys::FontFace, m_Font.family().toUtf8().constData());
    Store.SetInt(Settings::Keys::FontSize, m_Font.pointSize());
    if (!Store.Save(false))
        qDebug("Failed to load Preference file: %s", "");
}
