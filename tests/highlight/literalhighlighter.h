#pragma once
// The reference highlighter: it applies every rule pattern in turn, exactly in the order the rules
// are written (base format, each word-list set in ascending rule type with every match of every
// pattern, numbers, preprocessor lines, single-line comments, then multi-line comments), with one
// regular expression per pattern. It is slow by design and serves as the oracle for the fast
// engine and as the baseline of the highlighting benchmark. Plain Qt Core, like the engine; the
// QSyntaxHighlighter over it is in literalshaderhighlighter.h.

#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <cstdint>

// What the literal rules do to one block.
class ILiteralSink
{
public:
    virtual ~ILiteralSink() = default;
    virtual void SetFormat(int iStart, int iLength, unsigned int uiRuleType) = 0;
    virtual int PreviousState() const = 0;
    virtual int CurrentState() const = 0;
    virtual void SetState(int iState) = 0;
    virtual void ClearBlockData() = 0;
    // Attaches the rule type's format as the block's background unless the block has one already.
    virtual void OfferBlockData(unsigned int uiRuleType) = 0;
};

class CLiteralRules
{
public:
    CLiteralRules();
    void HighlightBlock(const QString& Text, uint32_t uiType, ILiteralSink& Sink) const;

private:
    struct SRuleSet
    {
        QList<QRegularExpression> Patterns;
        uint32_t uiMask = 0;
    };

    void AddRules(unsigned int uiRuleType, const char* const* ppPatterns, unsigned int uiCount, uint32_t uiMask);
    void ApplyAll(const QRegularExpression& Pattern, const QString& Text, unsigned int uiRuleType, ILiteralSink& Sink,
                  bool bCallback) const;
    void BaseRules(const QString& Text, uint32_t uiType, ILiteralSink& Sink, bool bCallback) const;
    void ShaderPass(const QString& Text, uint32_t uiType, ILiteralSink& Sink) const;
    void EffectPass(const QString& Text, ILiteralSink& Sink) const;
    void EffectRules(const QString& Text, ILiteralSink& Sink) const;

    QRegularExpression m_SingleLineComment;
    QRegularExpression m_Preprocessor;
    QRegularExpression m_Number;
    QRegularExpression m_CommentStart;
    QRegularExpression m_CommentEnd;
    QRegularExpression m_CodeStart;
    QRegularExpression m_CodeEnd;
    QMap<unsigned int, SRuleSet> m_RuleMap;
};
