// Runs one suite of the application's tests, named by the first argument, on a QApplication.
#include <cstring>
#include <map>
#include <memory>

#include <QApplication>

#include "app/app_test_support.h"
#include "engine/package/xml.h"

int main(int argc, char** argv) {
    engine::initialise_xml();
    QApplication application(argc, argv);
    if (argc < 2) return 2;
    const std::string name = argv[1];
    for (const auto& [suite, make] : app::test::suites())
        if (suite == name) {
            const std::unique_ptr<QObject> tests = make();
            // Qt Test reads its own options from the arguments after the suite's name.
            return QTest::qExec(tests.get(), argc - 1, argv + 1);
        }
    return 2;
}
