// main() of every test program: the process is set up as the shipped programs set themselves up.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "test_support.h"

int main(int argc, char** argv) {
    // Like the programs: the application object sets the process locale from the environment, so a
    // stray printf or strtod in the system would show up as "0,5" in the decimal-comma run.
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    vrx::test::installRunUserLocale();
    // No test writes into the build folder, even one that forgets its own ScopedDataDir.
    vrx::test::ScopedDataDir runData;
    return RUN_ALL_TESTS();
}
