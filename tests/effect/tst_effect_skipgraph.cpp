// CORVTSkipGraphRoot / CORVTSkipGraphNode: one node per value, edges recorded once in both
// directions, and no edge to a missing node or to the node itself.

#include <QtTest>

#include "core/orvthash.h"
#include "effect/orvtskipgraph.h"

class TestEffectSkipGraph : public QObject
{
    Q_OBJECT

private slots:
    void oneNodePerValue();
    void dependencies();
};

void TestEffectSkipGraph::oneNodePerValue()
{
    int a = 0, b = 0;
    CORVTSkipGraphRoot<int*> Root;
    QVERIFY(!Root.GetNode(&a));
    QVERIFY(Root.AddNode(&a));
    QVERIFY(Root.AddNode(&b));
    QVERIFY(Root.AddNode(&a));
    QCOMPARE(Root.GetNodeCount(), 2u);
    QCOMPARE(Root.GetNodeAt(0)->GetData(), &a);
    QCOMPARE(Root.GetNode(&b), Root.GetNodeAt(1));
    // Nodes are keyed by the hash of the value's bytes.
    int* pA = &a;
    QCOMPARE(Root.GetHashAt(0).GetValue(), CORVTHash::MakeHash(&pA, sizeof(pA), 1));
    QCOMPARE(Root.GetNodeAt(0)->GetDependencyCount(), 0u);
    QCOMPARE(Root.GetNodeAt(0)->GetDependentCount(), 0u);
    Root.Clear();
    QCOMPARE(Root.GetNodeCount(), 0u);
}

void TestEffectSkipGraph::dependencies()
{
    int a = 0, b = 0, c = 0;
    CORVTSkipGraphRoot<int*> Root;
    Root.AddNode(&a);
    Root.AddNode(&b);
    Root.AddNode(&c);
    auto* pA = Root.GetNode(&a);
    auto* pB = Root.GetNode(&b);
    auto* pC = Root.GetNode(&c);

    QVERIFY(!pA->AddDependency(nullptr));
    QVERIFY(!pA->AddDependency(pA));
    QCOMPARE(pA->GetDependencyCount(), 0u);

    QVERIFY(pA->AddDependency(pB));
    QVERIFY(pA->AddDependency(pB));
    QVERIFY(pA->AddDependency(pC));
    QVERIFY(pC->AddDependency(pB));
    QCOMPARE(pA->GetDependencyCount(), 2u);
    QCOMPARE(pA->GetDependency(0), pB);
    QCOMPARE(pA->GetDependency(1), pC);
    QCOMPARE(pB->GetDependentCount(), 2u);
    QCOMPARE(pB->GetDependent(0), pA);
    QCOMPARE(pB->GetDependent(1), pC);
    QCOMPARE(pC->GetDependentCount(), 1u);
    QCOMPARE(pA->GetDependentCount(), 0u);
    QCOMPARE(pB->GetDependencyCount(), 0u);

    // The unchecked form records the same two sides.
    pB->AddNewDependency(pC);
    QCOMPARE(pB->GetDependencyCount(), 1u);
    QCOMPARE(pB->GetDependency(0), pC);
    QCOMPARE(pC->GetDependentCount(), 2u);
    QCOMPARE(pC->GetDependent(1), pB);
}

QTEST_APPLESS_MAIN(TestEffectSkipGraph)
#include "tst_effect_skipgraph.moc"
