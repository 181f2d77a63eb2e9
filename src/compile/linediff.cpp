#include "compile/linediff.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace
{

// Matches Old[iOldBegin, iOldEnd) with New[iNewBegin, iNewEnd) along a shortest edit script; the
// lines are compared by number, every distinct text having its own.
void MatchMiddle(const std::vector<int>& Old, int iOldBegin, int iOldEnd, const std::vector<int>& New, int iNewBegin,
                 int iNewEnd, QList<int>& Matches)
{
    const int N = iOldEnd - iOldBegin;
    const int M = iNewEnd - iNewBegin;
    if (N == 0 || M == 0)
        return;
    const int iMax = std::min(N + M, MaxLineDiffEdits);
    const int iOffset = iMax + 1;
    std::vector<int> V(size_t(2 * iMax + 3), 0);
    // The furthest reaching paths of every step, kept for walking back: step d holds diagonals -d..d.
    std::vector<std::vector<int>> Trace;
    int iFound = -1;
    for (int d = 0; d <= iMax && iFound < 0; ++d)
    {
        for (int k = -d; k <= d; k += 2)
        {
            int x;
            if (k == -d || (k != d && V[size_t(iOffset + k - 1)] < V[size_t(iOffset + k + 1)]))
                x = V[size_t(iOffset + k + 1)]; // down: a line of New inserted
            else
                x = V[size_t(iOffset + k - 1)] + 1; // right: a line of Old deleted
            int y = x - k;
            while (x < N && y < M && Old[size_t(iOldBegin + x)] == New[size_t(iNewBegin + y)])
            {
                ++x;
                ++y;
            }
            V[size_t(iOffset + k)] = x;
            if (x >= N && y >= M)
            {
                iFound = d;
                break;
            }
        }
        Trace.emplace_back(V.begin() + (iOffset - d), V.begin() + (iOffset + d + 1));
    }
    if (iFound < 0)
        return; // too different to be worth the search: nothing in the middle is matched

    int x = N;
    int y = M;
    for (int d = iFound; d > 0; --d)
    {
        const std::vector<int>& Previous = Trace[size_t(d - 1)];
        const auto At = [&Previous, d](int k) { return Previous[size_t(k + d - 1)]; };
        const int k = x - y;
        const int iPrevK = (k == -d || (k != d && At(k - 1) < At(k + 1))) ? k + 1 : k - 1;
        const int iPrevX = At(iPrevK);
        const int iPrevY = iPrevX - iPrevK;
        const int iSnakeX = iPrevK == k + 1 ? iPrevX : iPrevX + 1; // where the edit of this step ends
        while (x > iSnakeX)
        {
            --x;
            --y;
            Matches[iNewBegin + y] = iOldBegin + x;
        }
        x = iPrevX;
        y = iPrevY;
    }
    while (x > 0 && y > 0)
    {
        --x;
        --y;
        Matches[iNewBegin + y] = iOldBegin + x;
    }
}

} // namespace

QList<int> MatchLines(const QStringList& Old, const QStringList& New)
{
    QList<int> Matches(New.size(), -1);

    // Every distinct line text gets a number, so the search compares integers.
    QHash<QString, int> Numbers;
    const auto Number = [&Numbers](const QString& Line) {
        const auto Found = Numbers.constFind(Line);
        if (Found != Numbers.constEnd())
            return *Found;
        const int iNumber = int(Numbers.size());
        Numbers.insert(Line, iNumber);
        return iNumber;
    };
    std::vector<int> OldNumbers;
    std::vector<int> NewNumbers;
    OldNumbers.reserve(size_t(Old.size()));
    NewNumbers.reserve(size_t(New.size()));
    for (const QString& Line : Old)
        OldNumbers.push_back(Number(Line));
    for (const QString& Line : New)
        NewNumbers.push_back(Number(Line));

    // The common start and end are matched directly; most edits touch a few lines in the middle.
    const int iOldSize = int(Old.size());
    const int iNewSize = int(New.size());
    int iStart = 0;
    while (iStart < iOldSize && iStart < iNewSize && OldNumbers[size_t(iStart)] == NewNumbers[size_t(iStart)])
    {
        Matches[iStart] = iStart;
        ++iStart;
    }
    int iOldEnd = iOldSize;
    int iNewEnd = iNewSize;
    while (iOldEnd > iStart && iNewEnd > iStart && OldNumbers[size_t(iOldEnd - 1)] == NewNumbers[size_t(iNewEnd - 1)])
    {
        --iOldEnd;
        --iNewEnd;
        Matches[iNewEnd] = iOldEnd;
    }
    MatchMiddle(OldNumbers, iStart, iOldEnd, NewNumbers, iStart, iNewEnd, Matches);

    // Stretches replaced by as many lines: the lines were edited in place and keep their partners.
    int iNew = 0;
    int iOld = 0;
    while (iNew <= iNewSize)
    {
        int iNewGapEnd = iNew;
        while (iNewGapEnd < iNewSize && Matches[iNewGapEnd] < 0)
            ++iNewGapEnd;
        const int iOldGapEnd = iNewGapEnd < iNewSize ? Matches[iNewGapEnd] : iOldSize;
        if (iNewGapEnd - iNew == iOldGapEnd - iOld)
            for (int i = 0; i < iNewGapEnd - iNew; ++i)
                Matches[iNew + i] = iOld + i;
        if (iNewGapEnd >= iNewSize)
            break;
        iNew = iNewGapEnd + 1;
        iOld = iOldGapEnd + 1;
    }
    return Matches;
}
