// The starting point of the fit-dialog tests: a state over a private user folder with its undo
// clock in the test's hand, a main window, and the presenter of the request dialogs with the
// fit-run dialogs registered; the delayed messages and reports are run on demand. Plus small
// makers of columns from lists of numbers.
#pragma once

#include <charconv>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QMainWindow>
#include <QtTest>

#include "app/actions/ActionsFixture.hpp"
#include "app/dialogs/fitting/FitRunSheets.hpp"
#include "app/libraries/UserFolderFixture.hpp"
#include "app/shell/RequestPresenter.hpp"
#include "app/shell/SheetRegistry.hpp"
#include "app/state/StateTestSupport.hpp"

namespace lumetrax::testing {

// A column of the given cells.
inline Column cellsColumn(std::string shortName, std::string longName, ColumnRole role,
                          std::vector<std::optional<double>> cells) {
    return Column(Uuid::random(), std::move(shortName), std::move(longName), "", "", role, Cells(std::move(cells)));
}

inline Column valuesColumn(std::string shortName, std::string longName, ColumnRole role,
                           const std::vector<double>& values) {
    return cellsColumn(std::move(shortName), std::move(longName), role,
                       std::vector<std::optional<double>>(values.begin(), values.end()));
}

struct FitSheetFixture {
    StateUnderTest state;
    std::unique_ptr<QMainWindow> window = std::make_unique<QMainWindow>();
    RequestPresenter* presenter = nullptr;
    // The reports the runs opened, in order. The presenter here has no report sheet, so it
    // withdraws each report request at once.
    std::vector<ReportItem> reports;

    explicit FitSheetFixture(Project project, std::optional<SidebarItem> selection = std::nullopt,
                             std::vector<Uuid> selectedColumns = {}) {
        state->setProject(std::move(project));
        state->setSelection(std::move(selection));
        state->setSelectedColumnIDs(std::move(selectedColumns));
        state->setIsDirty(false);
        endTurn();
        QObject::connect(state.state.get(), &AppState::reportChanged, state.state.get(), [this] {
            if (state->report()) reports.push_back(*state->report());
        });
        SheetRegistry registry;
        FitRunSheets::registerSheets(registry);
        presenter = new RequestPresenter(*state, registry, window.get());
        window->resize(900, 700);
        window->show();
        QApplication::setActiveWindow(window.get());
    }
    ~FitSheetFixture() {
        window.reset();
        runDelayedBlocks(10000);
    }

    AppState& operator*() { return *state; }
    AppState* operator->() { return state.state.get(); }

    // The dialog showing now, of the type asked for; none when another or none shows.
    template <class View>
    View* sheet() const {
        return qobject_cast<View*>(presenter->currentDialog());
    }
};

// A number of a result table's cell, read in the C form whatever the process locale; NaN for a
// cell that is no number.
inline double cellNumber(const std::string& cell) {
    double value = std::numeric_limits<double>::quiet_NaN();
    const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
    return error == std::errc() && end == cell.data() + cell.size() ? value : std::numeric_limits<double>::quiet_NaN();
}

// The row of a result table whose first cell is `name`; -1 when there is none.
inline int rowNamed(const StatTable& table, const std::string& name) {
    for (std::size_t r = 0; r < table.rows.size(); ++r)
        if (!table.rows[r].empty() && table.rows[r][0] == name) return static_cast<int>(r);
    return -1;
}

// Picks the entry with this data as the user does: the current entry changes and `activated`
// follows.
inline void pickData(QComboBox* picker, const QVariant& data) {
    const int index = picker->findData(data);
    QVERIFY2(index >= 0, qPrintable(data.toString()));
    picker->setCurrentIndex(index);
    emit picker->activated(index);
}

}  // namespace lumetrax::testing
