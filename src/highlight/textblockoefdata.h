#pragma once
// CTextBlockOEFData: the block data of an effect-file line. It holds the format of the line's first
// rule match; the edit panel fills the whole line with that format's background.

#include <QTextBlockUserData>
#include <QTextCharFormat>

class CTextBlockOEFData : public QTextBlockUserData
{
public:
    explicit CTextBlockOEFData(const QTextCharFormat& Format) : m_Format(Format) {}
    const QTextCharFormat& GetFormat() const { return m_Format; }

private:
    QTextCharFormat m_Format;
};
