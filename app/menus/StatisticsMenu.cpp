// The Statistics menu: one item per kind of statistics, its looked-up title followed by "…".
#include <array>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/menus/MenuBuilder.hpp"
#include "app/menus/MenuGroups.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax::StatisticsMenu {

namespace {

// The title key of each kind, in the order of StatsKind.
constexpr std::array<const char*, 6> titleKeys{
    "Descriptive Statistics", "t-Test",      "One-Way ANOVA",
    "Two-Way ANOVA",          "Correlation", "Normality Test (Shapiro–Wilk)",
};

}  // namespace

void build(MenuBuilder& b, QMenuBar* bar) {
    AppState& state = b.state();
    QMenu* statistics = b.menu(bar, "Statistics");
    for (std::size_t i = 0; i < titleKeys.size(); ++i) {
        const auto kind = static_cast<StatsKind>(i);
        // The ellipsis is added after the look-up; it is no part of the key.
        b.item(
            statistics, titleKeys[i], [&state, kind] { state.setStatsRequest(kind); }, {}, QStringLiteral("…"));
    }
}

}  // namespace lumetrax::StatisticsMenu
