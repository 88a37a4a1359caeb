// main() of the shell's QtTest program: a QApplication (widgets need one), then the test class
// named by the first argument, or every class when none is named.
#include <QApplication>
#include <QTest>
#include <cstring>
#include <memory>

#include "shell_fixture.h"
#include "test_support.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    vrx::test::installRunUserLocale();
    // Nothing of a test may land in the build folder, even when a case forgets its own folder.
    vrx::test::ScopedDataDir runData;
    const char* only = argc > 1 && argv[1][0] != '-' ? argv[1] : nullptr;
    int failed = 0;
    for (auto& [name, make] : vrx::test::shellSuites()) {
        if (only && std::strcmp(only, name) != 0) continue;
        std::unique_ptr<QObject> suite = make();
        char* args[] = {argv[0]};
        failed += QTest::qExec(suite.get(), 1, args);
    }
    return failed == 0 ? 0 : 1;
}
