#pragma once
// Which line of an earlier text each line of a later text is. The two texts are compared line by
// line (a shortest edit script, Myers' algorithm, over the lines' hashes); lines in the common
// subsequence are matched. A stretch of lines replaced by as many other lines (the usual result of
// editing lines in place) is matched line for line as well, so an edited line keeps its partner;
// inserted and deleted lines, and the lines of a stretch replaced by a different number of lines,
// have none.

#include <QList>
#include <QStringList>

// Entry i is the index in Old of the line that line i of New is, or -1 when it has none.
// When the texts differ in more than MaxLineDiffEdits lines the middle part (after the common
// start and end) is left unmatched rather than searched at quadratic cost.
QList<int> MatchLines(const QStringList& Old, const QStringList& New);

constexpr int MaxLineDiffEdits = 4000;
