// The main of a program of several QtTest classes: `program <Class> [QtTest arguments]` runs one
// class as QTEST_MAIN or QTEST_GUILESS_MAIN would; without a known class it lists the classes.
#include "support/QtTestMain.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "support/OutsideTool.hpp"

namespace lumetrax::testing {

namespace {

struct TestClass {
    const char* sourceFile;
    TestApplication application;
    std::unique_ptr<QObject> (*make)();
};

// Filled by the registrations before main runs; a function's static, so that its construction
// comes before the first registration whatever the order of the files.
std::map<std::string, TestClass>& testClasses() {
    static std::map<std::string, TestClass> classes;
    return classes;
}

}  // namespace

int registerTestClass(const char* name, const char* sourceFile, TestApplication application,
                      std::unique_ptr<QObject> (*make)()) {
    testClasses().emplace(name, TestClass{sourceFile, application, make});
    return 0;
}

}  // namespace lumetrax::testing

int main(int argc, char* argv[]) {
    using namespace lumetrax::testing;
    const auto found = argc > 1 ? testClasses().find(argv[1]) : testClasses().end();
    if (found == testClasses().end()) {
        std::fprintf(stderr, "usage: %s <test class> [QtTest options and functions]\ntest classes:\n", argv[0]);
        for (const auto& [name, test] : testClasses()) std::fprintf(stderr, "  %s\n", name.c_str());
        return 2;
    }
    // QtTest ends a test function after 5 minutes, less than one that compares two pages through
    // an outside tool (support/OutsideTool.hpp) may be allowed on a loaded machine.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(3 * outsideToolTimeoutMs));
    // The class's name takes the place of the program's for QtTest: argv[0] stays, argv[1] goes.
    std::vector<char*> args{argv[0]};
    for (int i = 2; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    int count = argc - 1;
    const TestClass& test = found->second;
    std::unique_ptr<QCoreApplication> app;
    if (test.application == TestApplication::widgets)
        app = std::make_unique<QApplication>(count, args.data());
    else
        app = std::make_unique<QCoreApplication>(count, args.data());
    app->setAttribute(Qt::AA_Use96Dpi, true);
    std::unique_ptr<QObject> object = test.make();
    QTest::setMainSourcePath(test.sourceFile);
    return QTest::qExec(object.get(), count, args.data());
}
