// The Plot menu: one item per plot kind asking for its set-up sheet, the histogram and
// stacked-panel sheets, a multi-panel figure of the project's graphs, and the journal presets
// that size the active graph.
#include <span>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/menus/MenuBuilder.hpp"
#include "app/menus/MenuGroups.hpp"
#include "app/menus/PlotMenuItems.hpp"
#include "app/state/AppState.hpp"
#include "core/model/CFormat.hpp"

namespace lumetrax::PlotMenu {

namespace {

constexpr PlotItem lastGroup[] = {
    {"Bubble", PlotKind::bubble, false},
    {"Violin Plot", PlotKind::violin, false},
    {"Radar (Spider)", PlotKind::radar, false},
    {"3D Bars", PlotKind::bar3D, false},
};

void addPlots(MenuBuilder& b, QMenu* menu, std::span<const PlotItem> items) {
    for (const PlotItem& item : items) {
        const auto request = b.hooks().requestPlot;
        const PlotKind kind = item.kind;
        const bool doubleY = item.doubleY;
        b.item(menu, item.title, [request, kind, doubleY] { request(kind, doubleY); });
    }
}

}  // namespace

void build(MenuBuilder& b, QMenuBar* bar) {
    AppState& state = b.state();
    QMenu* plot = b.menu(bar, "Plot");
    addPlots(b, plot, firstGroup);
    b.item(plot, "Histogram…", [&state] { state.setShowHistogram(true); });
    plot->addSeparator();
    addPlots(b, plot, threeD);
    plot->addSeparator();
    addPlots(b, plot, doubleYGroup);
    b.item(plot, "Stacked Panels (shared X axis)…", [&state] { state.setShowStacked(true); });
    addPlots(b, plot, lastGroup);
    plot->addSeparator();
    b.enableWhen(b.item(plot, "New Multi-Panel Figure", [&state] { state.newLayout(); }),
                 [&state] { return !state.project().graphs.empty(); }, {&AppState::projectChanged});
    plot->addSeparator();

    QMenu* presets = b.submenu(plot, "Journal Preset");
    for (const JournalPreset& preset : JournalPreset::all()) {
        // "ACS · single column · 8.25 cm": publisher and width as stored, the column text looked up.
        const QString prefix = QString::fromStdString(preset.publisher) + QStringLiteral(" · ");
        const QString suffix = QStringLiteral(" · ") + QString::fromStdString(CFormat::format("%g", preset.widthCM)) +
                               QStringLiteral(" cm");
        b.item(
            presets, QString::fromStdString(preset.columnKey), [&state, preset] { state.applyJournalPreset(preset); },
            prefix, suffix);
    }
    b.enableWhen(presets->menuAction(), [&state] { return state.activeGraphID().has_value(); },
                 {&AppState::selectionDidChange, &AppState::lastGraphIDChanged, &AppState::projectChanged});
}

}  // namespace lumetrax::PlotMenu
