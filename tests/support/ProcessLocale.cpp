// Every core test program takes its locale from the environment, as the application does once
// Qt has started; the suites run again under LC_ALL=de_DE.UTF-8 to prove numbers never follow it.
#include <clocale>

namespace {
const bool localeApplied = [] { return std::setlocale(LC_ALL, "") != nullptr; }();
}
