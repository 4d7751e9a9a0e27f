// The Columns menu: roles of the selected columns, the column-values sheet, and adding and
// deleting columns of the selected worksheet.
#include <algorithm>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/menus/MenuBuilder.hpp"
#include "app/menus/MenuGroups.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax::ColumnsMenu {

namespace {

struct RoleItem {
    const char* title;
    ColumnRole role;
};

// In menu order: X Error comes before Label here, unlike the order of the roles themselves.
constexpr RoleItem roles[] = {
    {"Set as X", ColumnRole::x},
    {"Set as Y", ColumnRole::y},
    {"Set as Y Error", ColumnRole::yError},
    {"Set as X Error", ColumnRole::xError},
    {"Set as Label", ColumnRole::label},
    {"Disregard Column", ColumnRole::disregard},
};

std::optional<Uuid> selectedWorksheet(const AppState& state) {
    const auto& selection = state.selection();
    if (selection && std::holds_alternative<sidebar::Worksheet>(*selection)) return itemID(*selection);
    return std::nullopt;
}

}  // namespace

void build(MenuBuilder& b, QMenuBar* bar) {
    AppState& state = b.state();
    QMenu* columns = b.menu(bar, "Columns");
    for (const RoleItem& item : roles) {
        const ColumnRole role = item.role;
        b.item(columns, item.title, [&state, role] { state.setRoleOfSelectedColumns(role); });
    }
    columns->addSeparator();
    // Enabled once any worksheet holds data; the walk stops at the first one that does.
    b.enableWhen(b.item(columns, "Set Column Values…", [&state] { state.setShowSetColumnValues(true); }),
                 [&state] {
                     const auto& sheets = state.project().worksheets;
                     return std::any_of(sheets.begin(), sheets.end(), [](const Worksheet& w) { return !w.isEmpty(); });
                 },
                 {&AppState::projectChanged});
    columns->addSeparator();
    b.enableWhen(b.item(columns, "Add Column",
                        [&state] {
                            if (const auto sheet = selectedWorksheet(state)) state.addColumn(*sheet, ColumnRole::y);
                        }),
                 [&state] { return selectedWorksheet(state).has_value(); }, {&AppState::selectionDidChange});
    b.enableWhen(b.item(columns, "Delete Selected Columns",
                        [&state] {
                            if (const auto sheet = selectedWorksheet(state)) state.deleteSelectedColumns(*sheet);
                        }),
                 [&state] { return !state.selectedColumnIDs().empty(); }, {&AppState::selectedColumnIDsChanged});
}

}  // namespace lumetrax::ColumnsMenu
