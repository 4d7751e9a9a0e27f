// The QtTest classes of one test folder share one program: each class registers itself here
// under its own name, and the program's main runs the class its first argument names, with the
// application object the class asks for (widgets or none), as a program of its own would.
#pragma once

#include <QObject>

#include <memory>

namespace lumetrax::testing {

enum class TestApplication { widgets, core };

// Registers a test class; answers a value only so that registration can run at start-up.
int registerTestClass(const char* name, const char* sourceFile, TestApplication application,
                      std::unique_ptr<QObject> (*make)());

}  // namespace lumetrax::testing

// In place of QTEST_MAIN and QTEST_GUILESS_MAIN at the end of a test file.
#define LUMETRAX_TEST_CLASS_AS(TestObject, application)                                                   \
    namespace {                                                                                            \
    [[maybe_unused]] const int registered##TestObject = ::lumetrax::testing::registerTestClass(            \
        #TestObject, __FILE__, application, []() -> std::unique_ptr<QObject> { return std::make_unique<TestObject>(); }); \
    }
#define LUMETRAX_TEST_MAIN(TestObject) LUMETRAX_TEST_CLASS_AS(TestObject, ::lumetrax::testing::TestApplication::widgets)
#define LUMETRAX_TEST_GUILESS_MAIN(TestObject) \
    LUMETRAX_TEST_CLASS_AS(TestObject, ::lumetrax::testing::TestApplication::core)
