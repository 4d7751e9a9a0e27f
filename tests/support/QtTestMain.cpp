// The main of a program of several QtTest classes: `program <Class> [QtTest arguments]` runs one
// class as QTEST_MAIN or QTEST_GUILESS_MAIN would; without a known class it lists the classes.
// `program <Class> --except f,g [QtTest options]` runs every test function of the class but f and
// g, so that a long class can run as several tests side by side.
#include "support/QtTestMain.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QMetaMethod>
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

// The class's test functions (private slots without arguments that are neither data functions nor
// the init and cleanup functions) but those listed.
std::vector<QByteArray> functionsExcept(const QObject& object, const QList<QByteArray>& except) {
    static const QList<QByteArray> framework{"initTestCase", "cleanupTestCase", "init", "cleanup"};
    std::vector<QByteArray> names;
    const QMetaObject* meta = object.metaObject();
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod m = meta->method(i);
        if (m.methodType() != QMetaMethod::Slot || m.access() != QMetaMethod::Private || m.parameterCount() != 0)
            continue;
        const QByteArray name = m.name();
        if (name.endsWith("_data") || framework.contains(name) || except.contains(name)) continue;
        names.push_back(name);
    }
    return names;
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
    QList<QByteArray> except;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--except") == 0 && i + 1 < argc)
            except = QByteArray(argv[++i]).split(',');
        else
            args.push_back(argv[i]);
    }
    const TestClass& test = found->second;
    std::unique_ptr<QCoreApplication> app;
    args.push_back(nullptr);
    int count = static_cast<int>(args.size()) - 1;
    if (test.application == TestApplication::widgets)
        app = std::make_unique<QApplication>(count, args.data());
    else
        app = std::make_unique<QCoreApplication>(count, args.data());
    app->setAttribute(Qt::AA_Use96Dpi, true);
    std::unique_ptr<QObject> object = test.make();
    QTest::setMainSourcePath(test.sourceFile);
    if (except.isEmpty()) return QTest::qExec(object.get(), count, args.data());
    // The functions named after what the application object left of the arguments, in arguments of
    // their own: the application object keeps its own.
    std::vector<QByteArray> functions = functionsExcept(*object, except);
    std::vector<char*> testArgs(args.begin(), args.begin() + count);
    for (QByteArray& f : functions) testArgs.push_back(f.data());
    testArgs.push_back(nullptr);
    return QTest::qExec(object.get(), static_cast<int>(testArgs.size()) - 1, testArgs.data());
}
