// Helpers shared by the application-state tests: a state over a private user folder, a clock the
// test moves by hand, turns of the event loop, and small document edits.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QCoreApplication>
#include <QtTest>

#include "app/libraries/UserFolderFixture.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax::testing {

// A state whose undo clock stands still until the test moves it.
struct StateUnderTest {
    std::unique_ptr<AppState> state = std::make_unique<AppState>();
    double seconds = 1000;

    StateUnderTest() {
        state->setClock([this] { return Date{seconds}; });
    }
    AppState& operator*() { return *state; }
    AppState* operator->() { return state.get(); }
    void advance(double by) { seconds += by; }
};

// Ends the current turn of the event loop: the posted calls run, the undo turn group closes.
inline void endTurn() {
    QCoreApplication::processEvents();
}

inline const Uuid& firstSheetID(const AppState& state) {
    return state.project().worksheets.front().id;
}

// Writes one cell of column B (index 1) of the first worksheet, in place.
inline void writeCell(AppState& state, std::int64_t row, double value) {
    state.updateProject([&](Project& p) { p.worksheets.front().setValue(value, row, 1); });
}

// A write tagged with a coalescing key, as the editing bindings and canvas tools make them.
inline void writeTagged(AppState& state, const std::optional<std::string>& key, double value) {
    state.setPendingCoalesceKey(key);
    writeCell(state, 0, value);
    state.setPendingCoalesceKey(std::nullopt);
}

inline std::optional<double> cell(const AppState& state, std::int64_t row) {
    return state.project().worksheets.front().value(row, 1);
}

inline Graph makeGraph(std::string name, std::optional<Uuid> folder = std::nullopt) {
    Graph graph = Graph::placeholder();
    graph.id = Uuid::random();
    graph.name = std::move(name);
    graph.folderID = folder;
    return graph;
}

inline ProjectFolder makeFolder(std::string name, std::optional<Uuid> parent = std::nullopt) {
    return ProjectFolder{Uuid::random(), std::move(name), parent};
}

}  // namespace lumetrax::testing
