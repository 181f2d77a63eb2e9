#pragma once
// Helpers shared by the highlighting tests: running the fast engine and the literal rules over a
// whole document, writing a highlighted line as readable spans and diffing two texts.

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class CLiteralRules;

struct SLineResult
{
    std::vector<uint8_t> RuleTypes; // one per character; 0xFF: no format
    int iState = -1;
    int iBlockData = -1; // rule type of the line's background, -1: none
};

// Highlights Lines as consecutive blocks of one document. OldStates, when given, holds each block's
// state from an earlier highlighting (what QSyntaxHighlighter hands in as the current state).
QList<SLineResult> HighlightWithEngine(const QStringList& Lines, uint32_t uiType, const QList<int>& OldStates = {});
QList<SLineResult> HighlightWithLiteral(const CLiteralRules& Rules, const QStringList& Lines, uint32_t uiType,
                                        const QList<int>& OldStates = {});

// One line as "<Element>text</Element>" spans (unformatted text as it stands), preceded by
// "{Element} " when the line carries a background.
QString SpansOfLine(const QString& Line, const SLineResult& Result);
QString SpansOfDocument(const QStringList& Lines, const QList<SLineResult>& Results);

// A line diff of two texts in the unified style ("-" expected, "+" actual, " " both).
QString LineDiff(const QString& Expected, const QString& Actual);

// The lines of a text as a plain-text document splits them into blocks.
QStringList BlocksOf(const QString& Text);
