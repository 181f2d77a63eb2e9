#pragma once
// A private home for test binaries that change settings, also when they are started by hand.
//
// Under CTest every test already runs with HOME, XDG_CONFIG_HOME and the other XDG folders in its
// own fresh folder (cmake/OrvTest.cmake, which also sets ORV_TEST_HOME to that folder). Started by
// hand, a test would read and write the user's real preference file; CPrivateHome then points
// HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_STATE_HOME, XDG_CACHE_HOME, XDG_RUNTIME_DIR and TMPDIR
// (tests that look for leftovers in the temporary folder must see only their own) at a folder
// for the life of the process (child processes inherit it) and removes it at the end.
//
// Use one of the macros in place of Qt Test's, so the folder exists before the application object:
//   ORV_TEST_MAIN(CMyTest)            instead of QTEST_MAIN(CMyTest)
//   ORV_TEST_GUILESS_MAIN(CMyTest)    instead of QTEST_GUILESS_MAIN(CMyTest)
//   ORV_TEST_APPLESS_MAIN(CMyTest)    instead of QTEST_APPLESS_MAIN(CMyTest)
// or, in a main() of one's own, an OrvTestHome::CPrivateHome as its first statement.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace OrvTestHome
{
// Whether HOME and XDG_CONFIG_HOME are the private folder that CTest's run set up.
inline bool IsCTestHome()
{
    const QByteArray Home = qgetenv("ORV_TEST_HOME");
    return !Home.isEmpty() && qgetenv("HOME") == Home && qgetenv("XDG_CONFIG_HOME") == Home + "/.config";
}

class CPrivateHome
{
public:
    CPrivateHome()
    {
        if (IsCTestHome())
            return;
        m_pFolder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/orv-test-home-XXXXXX"));
        if (!m_pFolder->isValid())
        {
            // Going on would touch the real settings: stop before the first test does.
            std::fprintf(stderr, "cannot create a private home under %s: %s\n", qPrintable(QDir::tempPath()),
                         qPrintable(m_pFolder->errorString()));
            std::fflush(stderr);
            std::abort();
        }
        const QString Root = m_pFolder->path();
        const QString Runtime = Root + QStringLiteral("/runtime");
        for (const QString& Folder : {Root + QStringLiteral("/.config"), Root + QStringLiteral("/.local/share"),
                                      Root + QStringLiteral("/.local/state"), Root + QStringLiteral("/.cache"),
                                      Root + QStringLiteral("/tmp"), Runtime})
            QDir().mkpath(Folder);
        QFile::setPermissions(Runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("HOME", QFile::encodeName(Root));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(Root + QStringLiteral("/.config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(Root + QStringLiteral("/.local/share")));
        qputenv("XDG_STATE_HOME", QFile::encodeName(Root + QStringLiteral("/.local/state")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(Root + QStringLiteral("/.cache")));
        qputenv("TMPDIR", QFile::encodeName(Root + QStringLiteral("/tmp")));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(Runtime));
        qputenv("ORV_TEST_HOME", QFile::encodeName(Root));
        std::fprintf(stderr, "not run by CTest: private home %s\n", qPrintable(Root));
    }
    CPrivateHome(const CPrivateHome&) = delete;
    CPrivateHome& operator=(const CPrivateHome&) = delete;

    // The temporary folder, or empty when CTest's folder is used.
    QString Path() const { return m_pFolder ? m_pFolder->path() : QString(); }

private:
    std::unique_ptr<QTemporaryDir> m_pFolder;
};
} // namespace OrvTestHome

// Qt Test's main with the private home made first (QTEST_MAIN_WRAPPER, less its self-coverage hook).
#define ORV_TEST_MAIN_WRAPPER(TestObject, ...)                                                                  \
    int main(int argc, char* argv[])                                                                            \
    {                                                                                                           \
        OrvTestHome::CPrivateHome PrivateHome;                                                                  \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                                      \
        __VA_ARGS__                                                                                             \
        TestObject tc;                                                                                          \
        QTEST_SET_MAIN_SOURCE_PATH                                                                              \
        return QTest::qExec(&tc, argc, argv);                                                                   \
    }

#define ORV_TEST_MAIN(TestObject) ORV_TEST_MAIN_WRAPPER(TestObject, QTEST_MAIN_SETUP())
#define ORV_TEST_GUILESS_MAIN(TestObject) ORV_TEST_MAIN_WRAPPER(TestObject, QTEST_QAPP_SETUP(QCoreApplication))
#define ORV_TEST_APPLESS_MAIN(TestObject) ORV_TEST_MAIN_WRAPPER(TestObject)
