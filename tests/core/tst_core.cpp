/*
 * Checks the string, array, hash and message-table types of the core by comparing exact results,
 * capacities and return codes with fixed expectations. Qt Test calls the private slots one after
 * another, and a slot with a data partner runs once for each row that the partner fills in. String
 * results go through one helper that turns them into byte arrays, so that embedded zeros count in
 * the comparison. The tests build their own objects and do not depend on each other's order; the
 * only state kept outside them is a live-instance counter, which its user resets first.
 */
#include <QtTest>

#include "core/messagetable.h"
#include "core/orvtarray.h"
#include "core/orvthash.h"
#include "core/orvtstring.h"

namespace
{
// Counts live instances so that tests can see when an owned pointee is deleted.
struct SCounted
{
    // Only the default constructor raises the count. An implicit copy would lower it on
    // destruction without having raised it, so instances are handled through pointers alone.
    static int s_iAlive;
    SCounted() { ++s_iAlive; }
    ~SCounted() { --s_iAlive; }
};
int SCounted::s_iAlive = 0;

// Takes the length from size() instead of stopping at the terminator, so text after an embedded
// zero is compared too.
QByteArray Bytes(const CORVTString& s)
{
    return QByteArray(s.c_str(), static_cast<int>(s.size()));
}
} // namespace

// Qt Test pairs a slot with its rows by name: findFamily_data() fills the table for findFamily().
// A renamed slot needs its partner renamed too, and the column names must match the QFETCH names
// and types. Checks in a data-driven slot that use no fetched value simply repeat for each row.
class TestCore : public QObject
{
    Q_OBJECT

private slots:
    void emptyStringInvariants();
    void constructionAndAssignment();
    void findFamily_data();
    void findFamily();
    void findLastOf_data();
    void findLastOf();
    void leftRightSubstr();
    void eraseAndResize_data();
    void eraseAndResize();
    void substitute_data();
    void substitute();
    void exactFitGrowth();
    void selfAppend();
    void comparisons();
    void formatting();
    void concatenation();
    void arrayCapacity();
    void arrayRemoval();
    void arrayCopy();
    void managedPointers();
    void hashVectors_data();
    void hashVectors();
    void hashForms();
    void panelIds();
    void messageTable_data();
    void messageTable();
    void messageFormsAgree();
};

// An empty string still hands out a readable terminator, and capacity counts that terminator,
// hence 1 and not 0.
void TestCore::emptyStringInvariants()
{
    CORVTString s;
    QVERIFY(s.c_str() != nullptr);
    QCOMPARE(s.c_str()[0], '\0');
    QCOMPARE(s.size(), 0u);
    QCOMPARE(s.capacity(), 1u);
    QVERIFY(s.empty());

    // The text first forces a larger buffer, so the capacity of 1 afterwards shows that clear()
    // gives the room back and does not just set the length to zero.
    s.append("some text that grows the buffer");
    s.clear();
    QCOMPARE(s.size(), 0u);
    QCOMPARE(s.capacity(), 1u);
    QCOMPARE(s.c_str()[0], '\0');

    // The cast selects the const char* constructor; null is treated as empty text.
    CORVTString fromNull(static_cast<const char*>(nullptr));
    QCOMPARE(fromNull.size(), 0u);
    QVERIFY(fromNull.c_str() != nullptr);
}

void TestCore::constructionAndAssignment()
{
    // A given length copies embedded zero bytes too.
    const char raw[] = {'a', '\0', 'b'};
    CORVTString withZero(raw, 3);
    QCOMPARE(withZero.size(), 3u);
    QCOMPARE(Bytes(withZero), QByteArray(raw, 3));

    CORVTString s("hello");
    // The arguments are start and count: three characters from index 1 of "hello" are "ell".
    // Without a count the copy runs to the end.
    CORVTString sub(s, 1, 3);
    QCOMPARE(Bytes(sub), QByteArray("ell"));
    CORVTString rest(s, 2);
    QCOMPARE(Bytes(rest), QByteArray("llo"));

    CORVTString a("abc");
    // Null means "nothing" in both calls, with different effects: append leaves the text alone,
    // assign empties it.
    a.append(static_cast<const char*>(nullptr));
    QCOMPARE(Bytes(a), QByteArray("abc"));
    a.assign(static_cast<const char*>(nullptr));
    QVERIFY(a.empty());
    QVERIFY(a.c_str() != nullptr);

    // Assigning into a roomier buffer keeps it; a larger text reallocates to the exact size.
    CORVTString big("0123456789");
    const uint32_t cap = big.capacity();
    big.assign("xy");
    QCOMPARE(big.capacity(), cap);
    QCOMPARE(Bytes(big), QByteArray("xy"));
    CORVTString small("ab");
    small.assign("abcdef");
    // Six characters plus the terminator.
    QCOMPARE(small.capacity(), 7u);

    // Assignment from a part of the string's own buffer.
    CORVTString self("abcdef");
    // Source and destination overlap here, so assign must not free or overwrite the bytes at index
    // 2 to 4 before it has read them.
    self.assign(self.c_str() + 2, 3);
    QCOMPARE(Bytes(self), QByteArray("cde"));

    CORVTString copy(s);
    // Writing through the copy must not reach s, so the two may not share a buffer.
    copy[0] = 'j';
    QCOMPARE(Bytes(s), QByteArray("hello"));
    QCOMPARE(Bytes(copy), QByteArray("jello"));
}

// pos is the index where the search starts, while expected counts from the start of the text: "bc"
// sought from index 2 of "abcabc" is found at 4, not 2.
void TestCore::findFamily_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("needle");
    QTest::addColumn<uint>("pos");
    QTest::addColumn<uint>("expected");
    const uint npos = CORVTString::npos;
    QTest::newRow("first") << QByteArray("abcabc") << QByteArray("bc") << 0u << 1u;
    QTest::newRow("from offset") << QByteArray("abcabc") << QByteArray("bc") << 2u << 4u;
    QTest::newRow("at end of text") << QByteArray("abcabc") << QByteArray("c") << 5u << 5u;
    // This differs from std::string, where an empty needle is found at the start position.
    QTest::newRow("empty needle") << QByteArray("abc") << QByteArray("") << 0u << npos;
    QTest::newRow("start at length") << QByteArray("abc") << QByteArray("a") << 3u << npos;
    QTest::newRow("start beyond") << QByteArray("abc") << QByteArray("a") << 9u << npos;
    QTest::newRow("needle longer") << QByteArray("abc") << QByteArray("abcd") << 0u << npos;
    QTest::newRow("absent") << QByteArray("abc") << QByteArray("x") << 0u << npos;
    // Four characters remain from index 1, so the needle is not ruled out by length. The candidate
    // at index 3 has only "ab" left and must fail without reading past the end.
    QTest::newRow("partial at end") << QByteArray("abcab") << QByteArray("abc") << 1u << npos;
}

// Runs each row through both overloads, which must agree. The texts are passed as C strings, so a
// row cannot hold embedded zeros.
void TestCore::findFamily()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, needle);
    QFETCH(uint, pos);
    QFETCH(uint, expected);
    CORVTString s(text.constData());
    QCOMPARE(s.find(needle.constData(), pos), expected);
    QCOMPARE(s.find(CORVTString(needle.constData()), pos), expected);
}

// The offset counts back from the end, unlike the position in std::string. In "a/b/c" the length
// is 5 and the slashes are at 1 and 3, so the backward search starts at index 4 minus offset:
// offset 2 starts at index 2 and finds the slash at 1.
void TestCore::findLastOf_data()
{
    QTest::addColumn<uint>("offset");
    QTest::addColumn<uint>("expected");
    QTest::newRow("offset 0 starts at the last character") << 0u << 3u;
    QTest::newRow("offset 1") << 1u << 3u;
    QTest::newRow("offset 2 starts at index 2") << 2u << 1u;
    QTest::newRow("offset 4 sees only index 0") << 4u << CORVTString::npos;
    QTest::newRow("offset at length") << 5u << CORVTString::npos;
}

void TestCore::findLastOf()
{
    QFETCH(uint, offset);
    QFETCH(uint, expected);
    const CORVTString s("a/b/c");
    QCOMPARE(s.find_last_of('/', offset), expected);
    // The string argument is a set of characters, not a substring; either slash or backslash would
    // match.
    QCOMPARE(s.find_last_of("/\\", offset), expected);
    QCOMPARE(s.find_first_of('/', 2), 3u);
    // The position in the text decides, not the order in the set: 'b' at index 2 comes before 'c'
    // at 4.
    QCOMPARE(s.find_first_of("cb", 0), 2u);
    QCOMPARE(s.find_first_of('x', 0), CORVTString::npos);
}

void TestCore::leftRightSubstr()
{
    const CORVTString s("abcde");
    QCOMPARE(Bytes(s.left(2)), QByteArray("ab"));
    QCOMPARE(Bytes(s.right(2)), QByteArray("de"));
    // A count beyond the length is cut down to the whole string.
    QCOMPARE(Bytes(s.left(10)), QByteArray("abcde"));
    QCOMPARE(Bytes(s.right(10)), QByteArray("abcde"));
    QCOMPARE(Bytes(s.substr(1, 3)), QByteArray("bcd"));
    QCOMPARE(Bytes(s.substr(3)), QByteArray("de"));
}

void TestCore::eraseAndResize_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<uint>("pos");
    QTest::addColumn<uint>("count");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("middle") << QByteArray("abc") << 1u << 1u << QByteArray("ac");
    // As a count, npos means everything from pos onwards.
    QTest::newRow("rest by npos") << QByteArray("abc") << 1u << CORVTString::npos << QByteArray("a");
    QTest::newRow("count reaching end") << QByteArray("abc") << 1u << 2u << QByteArray("a");
    // Index 2 plus 7 passes the length of 3, so only the last character goes.
    QTest::newRow("count past end") << QByteArray("abc") << 2u << 7u << QByteArray("ab");
    QTest::newRow("at start") << QByteArray("abcd") << 0u << 2u << QByteArray("cd");
}

void TestCore::eraseAndResize()
{
    QFETCH(QByteArray, text);
    QFETCH(uint, pos);
    QFETCH(uint, count);
    QFETCH(QByteArray, expected);
    CORVTString s(text.constData());
    s.erase(pos, count);
    QCOMPARE(Bytes(s), expected);
    QCOMPARE(s.size(), static_cast<uint>(expected.size()));
    // The terminator has to move with the new end, or C callers would still see the erased tail.
    QCOMPARE(s.c_str()[s.size()], '\0');

    CORVTString r("ab");
    r.resize(5, '-');
    QCOMPARE(Bytes(r), QByteArray("ab---"));
    r.resize(1);
    QCOMPARE(Bytes(r), QByteArray("a"));

    CORVTString res("xy");
    res.reserve(10);
    // reserve() takes a number of characters and adds one for the terminator. The smaller request
    // below must not shrink the buffer.
    QCOMPARE(res.capacity(), 11u);
    QCOMPARE(Bytes(res), QByteArray("xy"));
    res.reserve(4);
    QCOMPARE(res.capacity(), 11u);
}

void TestCore::substitute_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("find");
    QTest::addColumn<QByteArray>("replace");
    QTest::addColumn<bool>("all");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("all carriage returns")
        << QByteArray("a\r\nb\r\n") << QByteArray("\r") << QByteArray("") << true << QByteArray("a\nb\n");
    QTest::newRow("first carriage return")
        << QByteArray("a\r\nb\r\n") << QByteArray("\r") << QByteArray("") << false << QByteArray("a\nb\r\n");
    // The search resumes behind the inserted text. Each of the two original letters becomes "aa",
    // giving four; searching the replacement again would never finish.
    QTest::newRow("replacement not searched again")
        << QByteArray("aa") << QByteArray("a") << QByteArray("aa") << true << QByteArray("aaaa");
    QTest::newRow("longer replacement") << QByteArray("x.y.z") << QByteArray(".") << QByteArray("::") << true
                                        << QByteArray("x::y::z");
    QTest::newRow("match at end") << QByteArray("abcab") << QByteArray("ab") << QByteArray("Z") << true
                                  << QByteArray("ZcZ");
    QTest::newRow("whole string") << QByteArray("ab") << QByteArray("ab") << QByteArray("") << true << QByteArray("");
    // An empty search text matches nowhere, so the string stays unchanged.
    QTest::newRow("empty search text") << QByteArray("ab") << QByteArray("") << QByteArray("x") << true
                                       << QByteArray("ab");
}

void TestCore::substitute()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, find);
    QFETCH(QByteArray, replace);
    QFETCH(bool, all);
    QFETCH(QByteArray, expected);
    CORVTString s(text.constData());
    s.substitute(find.constData(), replace.constData(), all);
    QCOMPARE(Bytes(s), expected);

    CORVTString c("a/b/c");
    c.substitute('/', '\\', false);
    QCOMPARE(Bytes(c), QByteArray("a\\b/c"));
    // Works on the result of the previous call, where only the first slash was replaced.
    c.substitute('/', '\\', true);
    QCOMPARE(Bytes(c), QByteArray("a\\b\\c"));
}

// Growth leaves no spare room: "abcdef" needs 7 and nine characters need 10, terminator included.
// Code that appends in small steps therefore reallocates often unless it reserves first.
void TestCore::exactFitGrowth()
{
    CORVTString s("abc");
    QCOMPARE(s.capacity(), 4u);
    s.append('d');
    QCOMPARE(s.capacity(), 5u); // length + 2 after one character on a full buffer
    s.append("ef");
    QCOMPARE(s.capacity(), 7u);
    s.append(3, 'x');
    QCOMPARE(s.capacity(), 10u);
    QCOMPARE(Bytes(s), QByteArray("abcdefxxx"));
}

// The buffer is full, so appending must grow it while the source still points into the old one.
// The old bytes have to stay readable until they are copied.
void TestCore::selfAppend()
{
    CORVTString s("abc");
    s.append(s);
    QCOMPARE(Bytes(s), QByteArray("abcabc"));
    s.append(s.c_str() + 1, 2);
    QCOMPARE(Bytes(s), QByteArray("abcabcbc"));
}

// The results are exactly -1, 0 and 1, a stricter promise than the sign that strcmp gives. A
// prefix sorts before the longer text.
void TestCore::comparisons()
{
    const CORVTString a("abc");
    QCOMPARE(a.compare("abd"), -1);
    QCOMPARE(a.compare("abc"), 0);
    QCOMPARE(a.compare("ab"), 1);
    // Unsigned byte order: 0xE9 sorts after 'z'.
    QCOMPARE(CORVTString("\xE9").compare("z"), 1);
    QVERIFY(CORVTString("z") < CORVTString("\xE9"));
    QVERIFY(a == "abc");
    // Both operators must accept null and give opposite answers for it.
    QVERIFY(!(a == static_cast<const char*>(nullptr)));
    QVERIFY(a != static_cast<const char*>(nullptr));
    QVERIFY(a == CORVTString("abc"));
    QVERIFY(a != CORVTString("abcd"));
}

void TestCore::formatting()
{
    const CORVTString s = StringFromFormat("Missing %s on line %d\n", "[/SHADER]", 12);
    QCOMPARE(Bytes(s), QByteArray("Missing [/SHADER] on line 12\n"));
    // Long output is never truncated.
    const QByteArray longText(5000, 'q');
    QCOMPARE(StringFromFormat("%s!", longText.constData()).size(), 5001u);
    CORVTString f;
    // format() replaces the string's own text and also returns the result, so both objects are
    // checked.
    const CORVTString r = f.format("%03d", 7);
    QCOMPARE(Bytes(f), QByteArray("007"));
    QCOMPARE(Bytes(r), QByteArray("007"));
}

void TestCore::concatenation()
{
    const CORVTString a("ab");
    QCOMPARE(Bytes(a + CORVTString("cd")), QByteArray("abcd"));
    QCOMPARE(Bytes(a + "x"), QByteArray("abx"));
    QCOMPARE(Bytes(a + static_cast<const char*>(nullptr)), QByteArray("ab"));
    // The left operand is a plain C string, so this form needs an operator outside the class.
    QCOMPARE(Bytes("x" + a), QByteArray("xab"));
    QCOMPARE(Bytes(a + '!'), QByteArray("ab!"));
    CORVTString b;
    b += 'q';
    b += "rs";
    QCOMPARE(Bytes(b), QByteArray("qrs"));
}

void TestCore::arrayCapacity()
{
    CORVTArray<int> a;
    QCOMPARE(a.GetCapacity(), 16u);
    QList<uint> seen;
    for (int i = 0; i < 40; ++i)
    {
        QCOMPARE(a.Append(i), static_cast<uint>(i));
        // Records a capacity only when it changes: 16 holds indexes 0 to 15, the append of 16
        // doubles it to 32, and the append of 32 doubles it to 64.
        if (seen.isEmpty() || seen.last() != a.GetCapacity())
            seen << a.GetCapacity();
    }
    QCOMPARE(seen, (QList<uint>{16, 32, 64}));
    for (int i = 0; i < 40; ++i)
        QCOMPARE(a[i], i);

    struct SCase
    {
        uint uiRequest;
        uint uiExpected;
    };
    // Starting from 16, a request for 20 is raised to the doubled 32, one for 100 exceeds the
    // double and is taken as it is, and one for 10 does not shrink the array.
    for (const SCase& c : {SCase{20, 32}, SCase{100, 100}, SCase{10, 16}})
    {
        CORVTArray<int> b;
        QCOMPARE(b.SetCapacity(c.uiRequest), 0);
        QCOMPARE(b.GetCapacity(), c.uiExpected);
    }
    // The constructor argument sets the capacity exactly and adds no elements.
    CORVTArray<int> sized(3);
    QCOMPARE(sized.GetCapacity(), 3u);
    QCOMPARE(sized.GetSize(), 0u);
}

void TestCore::arrayRemoval()
{
    CORVTArray<int> a;
    // Removal reports 1 when there is nothing to remove and 0 on success.
    QCOMPARE(a.RemoveLast(), 1);
    QCOMPARE(a.Remove(0), 1);
    for (int i = 0; i < 5; ++i)
        a.Append(i * 10);
    // Later elements move down and keep their order: 0, 20, 30, 40.
    QCOMPARE(a.Remove(1), 0);
    QCOMPARE(a.GetSize(), 4u);
    QCOMPARE(a[0], 0);
    QCOMPARE(a[1], 20);
    QCOMPARE(a[3], 40);
    QVERIFY(a.Contains(40));
    QVERIFY(!a.Contains(10));

    // Remove of the last index is RemoveLast: the value stays alive in its slot.
    QCOMPARE(a.Remove(a.GetSize() - 1), 0);
    QCOMPARE(a.GetSize(), 3u);
    QVERIFY(!a.Contains(40));
    // Append() without a value only claims the next slot and returns its index. The old 40 shows
    // through, so a caller that needs a fresh value must assign it.
    const uint slot = a.Append();
    QCOMPARE(slot, 3u);
    QCOMPARE(a[slot], 40);
}

void TestCore::arrayCopy()
{
    CORVTArray<CORVTString> a(4);
    a.Append(CORVTString("one"));
    a.Append(CORVTString("two"));
    CORVTArray<CORVTString> b(a);
    QCOMPARE(b.GetCapacity(), 4u);
    QCOMPARE(b.GetSize(), 2u);
    // Elements are copied, not shared, so changing b leaves a alone.
    b[0] = "changed";
    QCOMPARE(Bytes(a[0]), QByteArray("one"));
    CORVTArray<CORVTString> c;
    c = a;
    // Assignment also takes over the source's capacity, here down from the default 16 to 4.
    QCOMPARE(c.GetCapacity(), 4u);
    QCOMPARE(Bytes(c[1]), QByteArray("two"));
}

void TestCore::managedPointers()
{
    SCounted::s_iAlive = 0;
    {
        CORVTArrayManagedPointers<SCounted> a;
        // Twenty appends pass the default capacity of 16, so this also shows that moving to a
        // larger buffer deletes no pointee.
        for (int i = 0; i < 20; ++i)
            a.Append(new SCounted);
        a.Append(nullptr); // null slots are skipped
        QCOMPARE(SCounted::s_iAlive, 20);
        // Slots and live objects start at 21 and 20. Remove(3) leaves 20 and 19, dropping the null
        // slot leaves 19 and 19, and the next removal leaves 18 and 18. The array's destructor
        // deletes those 18 at the end of the block.
        QCOMPARE(a.Remove(3), 0);
        QCOMPARE(SCounted::s_iAlive, 19);
        QCOMPARE(a.RemoveLast(), 0); // the null slot
        QCOMPARE(a.RemoveLast(), 0);
        QCOMPARE(SCounted::s_iAlive, 18);
        QCOMPARE(a.GetSize(), 18u);
    }
    QCOMPARE(SCounted::s_iAlive, 0);
    CORVTArrayManagedPointers<SCounted> empty;
    QCOMPARE(empty.Remove(0), 1);
    QCOMPARE(empty.RemoveLast(), 1);
}

void TestCore::hashVectors_data()
{
    // Published FNV-1 (32-bit) values and ones computed independently in Python.
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<uint>("expected");
    QTest::newRow("a") << QByteArray("a") << 0x050c5d7eu;
    QTest::newRow("foobar") << QByteArray("foobar") << 0x31f0b262u;
    QTest::newRow("tag") << QByteArray("[SHADER]") << 0xfe2bf950u;
    QTest::newRow("name") << QByteArray("ORVShaderEditor") << 0xf64c07ecu;
    // The explicit length is needed because the first byte is zero. Bytes of 0x80 and above must
    // enter the hash unsigned; sign extension would change the upper bits.
    QTest::newRow("high bytes") << QByteArray("\x00\xff\x80", 3) << 0xafb00336u;
}

void TestCore::hashVectors()
{
    QFETCH(QByteArray, data);
    QFETCH(uint, expected);
    // The arguments after the data are element size and element count.
    QCOMPARE(CORVTHash::MakeHash(data.constData(), 1, static_cast<uint32_t>(data.size())), expected);
    QCOMPARE(static_cast<uint32_t>(CORVTHash(CORVTString(data.constData(), data.size()))), expected);
}

void TestCore::hashForms()
{
    // No elements gives 0, not the FNV starting value. An element size of 0 with a count of 4 does
    // give the starting value, since no byte is mixed in.
    QCOMPARE(CORVTHash::MakeHash("abc", 1, 0), 0u);
    QCOMPARE(static_cast<uint32_t>(CORVTHash("")), 0u);
    QCOMPARE(static_cast<uint32_t>(CORVTHash(CORVTString())), 0u);
    QCOMPARE(CORVTHash::MakeHash("abc", 0, 4), 0x811C9DC5u);
    QVERIFY(CORVTHash("TEXTURE") == CORVTHash(CORVTString("TEXTURE")));
    QVERIFY(CORVTHash("TEXTURE") != CORVTHash("TEXTURES"));
    // Two elements of four bytes hash as eight bytes.
    const uint32_t pair[2] = {1, 2};
    QCOMPARE(CORVTHash::MakeHash(pair, 4, 2), CORVTHash::MakeHash(pair, 1, 8));
    int value = 0;
    int* pointer = &value;
    // FromValue hashes the bytes of the pointer itself, not the int it points to.
    QCOMPARE(static_cast<uint32_t>(CORVTHash::FromValue(pointer)), CORVTHash::MakeHash(&pointer, sizeof(pointer), 1));
}

void TestCore::panelIds()
{
    // Equal names made in the same millisecond share an identifier; the time separates the rest.
    const QString name = QStringLiteral("shader.fsh");
    CORVTHash a = MakePanelID(name);
    CORVTHash b = MakePanelID(name);
    QTime t0 = QTime::currentTime();
    // Spins until the millisecond clock moves on. t0 is read after a and b were made, so c gets a
    // different time from both.
    while (QTime::currentTime() == t0)
        ;
    CORVTHash c = MakePanelID(name);
    QVERIFY(a != c || b != c);
    QVERIFY(MakePanelID(QStringLiteral("a.fsh")) != MakePanelID(QStringLiteral("b.fsh")));
    QVERIFY(QMetaType::fromType<CORVTHash>().isValid());
}

void TestCore::messageTable_data()
{
    QTest::addColumn<uint>("number");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0u << QStringLiteral("All files");
    // Numbers 14 and 15 share one text, yet each must resolve by itself.
    QTest::newRow("14") << 14u << QStringLiteral("Compiler:");
    QTest::newRow("15") << 15u << QStringLiteral("Compiler:");
    QTest::newRow("18 keeps its spelling") << 18u << QStringLiteral("Cursor Matcing");
    QTest::newRow("31 with line breaks")
        << 31u
        << QStringLiteral("A blank fragment shader for use with OpenGL:ES 2.0 and OpenGL:ES 3.0.\n\n"
                          "Background compiling is enabled for this type.");
    QTest::newRow("67") << 67u << QStringLiteral("Reason: %s");
    QTest::newRow("78") << 78u << QStringLiteral("Warning colour");
}

// The three accessors must give the same text; the two narrow forms are UTF-8.
void TestCore::messageTable()
{
    QFETCH(uint, number);
    QFETCH(QString, text);
    QCOMPARE(MessageText(number), text);
    QCOMPARE(QString::fromUtf8(MessageTextC(number)), text);
    QCOMPARE(QString::fromUtf8(MessageTextS(number).c_str()), text);
}

void TestCore::messageFormsAgree()
{
    // The C form and the string form point at stable storage, and 67 works as a format.
    QCOMPARE(MessageTextC(5), MessageTextC(5));
    // Equal addresses show that repeated calls return a reference to one lasting object, not a
    // temporary.
    QCOMPARE(&MessageTextS(5), &MessageTextS(5));
    // Text 67 holds one %s, so it must be given exactly one string argument.
    QCOMPARE(Bytes(StringFromFormat(MessageTextC(67), "disk full")), QByteArray("Reason: disk full"));
    QCOMPARE(MessageLanguageName(), QStringLiteral("English"));
    // Every number below MessageCount needs a text; on failure the number itself is printed.
    for (unsigned int i = 0; i < MessageCount; ++i)
        QVERIFY2(!MessageText(i).isEmpty(), qPrintable(QString::number(i)));
}

// Creates a main() without an application object, as nothing here needs an event loop. The moc
// output is included below because the Q_OBJECT class is defined in a source file.
QTEST_APPLESS_MAIN(TestCore)
#include "tst_core.moc"
