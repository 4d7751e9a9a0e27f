// The starting point of the sheet tests: a state over a private user folder with its undo clock
// in the test's hand, a main window with the real menu bar, and the presenter of the request
// dialogs with the analysis sheets registered (their export actions recorded unless a test wants
// the state's own). Plus the documents the tests plot from.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QComboBox>
#include <QMainWindow>
#include <QtTest>

#include "app/actions/ActionsFixture.hpp"
#include "app/actions/DefaultFactories.hpp"
#include "app/dialogs/analysis/Sheets.hpp"
#include "app/menus/AppCommands.hpp"
#include "app/menus/MenuFixture.hpp"
#include "app/shell/MainWindow.hpp"
#include "app/shell/RequestPresenter.hpp"
#include "app/shell/SheetRegistry.hpp"

namespace lumetrax::testing {

// "Data": A x "Wavenumber", B y "Abs 1", C y error, D y "Abs 2", E y without data, F y with no
// long name. "Second": P x, Q y, R y. "Blank": no data.
struct PlotDocument {
    Worksheet data = sheetOf(
        "Data",
        {numberColumn("A", "Wavenumber", "cm-1", ColumnRole::x), numberColumn("B", "Abs 1", "a.u.", ColumnRole::y),
         numberColumn("C", "", "", ColumnRole::yError, 5, 0.1), numberColumn("D", "Abs 2", "a.u.", ColumnRole::y),
         numberColumn("E", "Empty", "", ColumnRole::y, 0), numberColumn("F", "", "", ColumnRole::y, 5, 3)});
    Worksheet second = sheetOf(
        "Second", {numberColumn("P", "Time", "s", ColumnRole::x), numberColumn("Q", "Signal", "", ColumnRole::y),
                   numberColumn("R", "Reference", "", ColumnRole::y)});
    Worksheet blank = Worksheet::empty("Blank");

    Uuid id(char letter) const {
        if (letter >= 'P') return second.columns[static_cast<std::size_t>(letter - 'P')].id;
        return data.columns[static_cast<std::size_t>(letter - 'A')].id;
    }
    std::set<Uuid> ids(const std::string& letters) const {
        std::set<Uuid> out;
        for (char c : letters) out.insert(id(c));
        return out;
    }
    std::vector<Uuid> list(const std::string& letters) const {
        std::vector<Uuid> out;
        for (char c : letters) out.push_back(id(c));
        return out;
    }
    // Blank first, so that "the first candidate" is not simply the first worksheet.
    Project project() const {
        Project p;
        p.worksheets = {blank, data, second};
        return p;
    }
};

// The Y columns of a graph's plots, in graph order.
inline std::vector<Uuid> plottedColumns(const Graph& graph) {
    std::vector<Uuid> out;
    for (const PlotSpec& plot : graph.plots) out.push_back(plot.yColumnID);
    return out;
}

// A graph template whose style no new graph has by chance.
inline Graph styleSource(double fontSize) {
    Graph graph = Graph::placeholder();
    graph.id = Uuid::random();
    graph.name = "Style";
    graph.fontSize = fontSize;
    return graph;
}

struct SheetFixture {
    StateUnderTest state;
    std::unique_ptr<QMainWindow> window = std::make_unique<QMainWindow>();
    AppCommands* commands = nullptr;
    RequestPresenter* presenter = nullptr;
    // The export calls the sheets made: format and resolution.
    std::vector<std::pair<ExportFormat, double>> exports;
    int copies = 0;

    // With `stateActions` the sheets call the state's own export and copy; `adjust` puts in any
    // other actions a test records.
    explicit SheetFixture(Project project, std::optional<SidebarItem> selection = std::nullopt,
                          bool stateActions = false, const std::function<void(Sheets::Actions&)>& adjust = {}) {
        state->setProject(std::move(project));
        state->setSelection(std::move(selection));
        state->setIsDirty(false);
        endTurn();
        commands = new AppCommands(*state, *window);
        Sheets::Actions actions;
        if (!stateActions) {
            actions.exporting.exportGraph = [this](AppState&, ExportFormat f, double dpi) {
                exports.emplace_back(f, dpi);
            };
            actions.exporting.copyGraph = [this](AppState&) { ++copies; };
        }
        if (adjust) adjust(actions);
        SheetRegistry registry;
        Sheets::registerSheets(registry, actions);
        presenter = new RequestPresenter(*state, registry, window.get());
        // Held as the main window holds it: a window whose minimum is its own, so that what the
        // window shows never changes its size constraints once it exists.
        window->setMinimumSize(MainWindow::minimumWidth, MainWindow::minimumHeight);
        window->resize(900, 640);
        window->show();
        QApplication::setActiveWindow(window.get());
    }
    ~SheetFixture() { window.reset(); }

    AppState& operator*() { return *state; }
    AppState* operator->() { return state.state.get(); }

    // The sheet showing now, of the type asked for; none when another or none shows.
    template <class View>
    View* sheet() const {
        return qobject_cast<View*>(presenter->currentDialog());
    }
    // Chooses a menu item by its English keys, as a click on it does.
    void choose(const QStringList& path) {
        QAction* item = findItem(commands->menuBar(), path);
        QVERIFY2(item, qPrintable(path.join(" > ")));
        QVERIFY(item->isEnabled());
        item->trigger();
    }
};

// Picks an entry of a picker as the user does: the current entry changes and `activated` follows.
inline void pick(QComboBox* picker, int index) {
    QVERIFY(picker->isVisible());
    picker->setCurrentIndex(index);
    emit picker->activated(index);
}

inline int entryWithData(QComboBox* picker, const QVariant& data) {
    return picker->findData(data);
}

}  // namespace lumetrax::testing
