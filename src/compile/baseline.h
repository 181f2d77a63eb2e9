#pragma once
// What each edit cost: the compile a document's figures are compared with (its reference), kept
// per editor panel on the GUI thread.
//
// The reference of a panel is its pinned baseline when one is pinned, else its previous successful
// compile. For every successful result the panel reports (Deliver) the store remembers the text it
// compiled; the result before it becomes the reference. A pinned baseline (Pin) stays the reference
// until it is unpinned, and for a document that has a file it is also written to the baselines
// file beside the preference file, keyed by the document's path, so that it comes back when the
// same file is opened again (Restore). Forget drops what is kept for a closed panel; a pinned
// baseline stays in the file.
//
// The views ask ReferenceFor(Result) for the figures of a result they show; the answer does not
// depend on whether the panel has already seen that result.

#include <QString>
#include <QStringList>
#include <map>

#include "compile/compileresult.h"
#include "core/orvthash.h"

struct SCompileReference
{
    QString Text; // the text that was compiled
    SCompileResult Result;
};

class CCompileBaselines
{
public:
    // The store of the running editor.
    static CCompileBaselines& Get();

    // A baselines file of its own (tests); empty: $XDG_CONFIG_HOME/Quennel/ORVShaderEditor.baselines.json.
    explicit CCompileBaselines(const QString& FilePath = QString());

    // A successful compile of Text for the panel; a failed result does not count.
    void Deliver(const CORVTHash& PanelID, const QString& Text, const SCompileResult& Result);
    // The reference of the panel's newest delivered result; null when there is none.
    const SCompileReference* Reference(const CORVTHash& PanelID) const;
    // The reference for a result of the panel, whether or not it has been delivered yet.
    const SCompileResult* ReferenceFor(const SCompileResult& Result) const;

    bool IsPinned(const CORVTHash& PanelID) const;
    // Makes the newest delivered result the reference until Unpin. Path is the document's file
    // (empty for a document never saved: the baseline is then kept only while the tab is open).
    // False with Error when there is no result to pin or the baselines file could not be written
    // (the pin then still holds for this session).
    bool Pin(const CORVTHash& PanelID, const QString& Path, QString& Error);
    bool Unpin(const CORVTHash& PanelID, const QString& Path, QString& Error);
    // A document opened from (or saved as) Path: its pinned baseline, if the file has one, becomes
    // the panel's reference. Returns whether one was found.
    bool Restore(const CORVTHash& PanelID, const QString& Path);
    void Forget(const CORVTHash& PanelID);

    // The baselines file and a reason when reading it failed.
    QString FilePath() const { return m_FilePath; }
    // Panels something is kept for.
    int KeptPanelCount() const { return int(m_Panels.size()); }

    // The form a baseline has in the file: the text and the figures of the result (per-line cycles,
    // the totals of each shader).
    static QByteArray EncodeReference(const SCompileReference& Reference);
    static bool DecodeReference(const QByteArray& Json, SCompileReference& Reference);

private:
    struct SPanel
    {
        bool bHasLatest = false;
        SCompileReference Latest;
        bool bHasPrevious = false;
        SCompileReference Previous;
        bool bPinned = false;
        SCompileReference Pinned;
    };
    bool WriteEntry(const QString& Path, const SCompileReference* pReference, QString& Error);

    QString m_FilePath;
    std::map<CORVTHash, SPanel> m_Panels;
};

// The change of a figure as the views show it: "+3", "-2", "+0.5"; empty without a change or when
// either figure was not reported (negative).
QString FigureChangeText(double dNew, double dOld);
