// The main window's tool bar and its two menus.
#include "app/shell/MainToolBar.hpp"

#include <span>

#include <QAction>
#include <QMenu>
#include <QToolButton>

#include "app/localization/L10n.hpp"
#include "app/menus/PlotMenuItems.hpp"
#include "app/shell/SymbolImage.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

namespace {

// The English text of an item, kept on it for retitling.
constexpr const char* keyProperty = "englishKey";

// Builds the main tool bar with its Plot and Analysis menus and connects the entries to AppState
// or to the callbacks handed in. Items are created without text and carry their English text as a
// property, from which retitle sets the shown text at the start and after each language change.
// Most entries only set a request or a flag on the state. The export item is enabled or disabled
// anew when the selection, the last graph or the project changes.
void setTexts(QAction* action, const QString& text) {
    action->setText(text);
    action->setToolTip(text);
    action->setIconText(text);
}

}  // namespace

MainToolBar::MainToolBar(AppState& state, ShellServices services, OpenWindow openWindow, QWidget* parent)
    : CachedToolBar(parent), state_(state), services_(std::move(services)), openWindow_(std::move(openWindow)) {
    setObjectName("mainToolBar");
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    // The menus come before the buttons, since addMenuItem uses each menu's own action.
    plotMenu_ = new QMenu(this);
    plotMenu_->setObjectName("plotMenu");
    analysisMenu_ = new QMenu(this);
    analysisMenu_->setObjectName("analysisMenu");

    import_ = addItem("Import Data…", "square.and.arrow.down", "importData");
    plotButton_ = addMenuItem("Plot", "chart.xyaxis.line", "plot", plotMenu_);
    analysisButton_ = addMenuItem("Analysis", "function", "analysis", analysisMenu_);
    export_ = addItem("Export Graph…", "square.and.arrow.up", "exportGraph");
    script_ = addItem("Script Window", "terminal", "scriptWindow");
    inspector_ = addItem("Inspector", "sidebar.right", "inspector");
    buildPlotMenu();
    buildAnalysisMenu();

    connect(import_, &QAction::triggered, this, [this] { state_.importDialog(); });
    connect(export_, &QAction::triggered, this, [this] { state_.setShowExport(true); });
    // Without an openWindow callback the item does nothing.
    connect(script_, &QAction::triggered, this, [this] {
        if (openWindow_) openWindow_("script");
    });
    // The new value is worked out from the state at the moment of the click, so it stays right
    // when the inspector was shown or hidden from elsewhere.
    connect(inspector_, &QAction::triggered, this, [this] { state_.setShowInspector(!state_.showInspector()); });

    connect(&state_, &AppState::languageChanged, this, &MainToolBar::retitle);
    connect(&state_, &AppState::selectionDidChange, this, &MainToolBar::updateExportEnabled);
    connect(&state_, &AppState::lastGraphIDChanged, this, &MainToolBar::updateExportEnabled);
    connect(&state_, &AppState::projectChanged, this, &MainToolBar::updateExportEnabled);
    // Runs after both menus are built, because it walks their entries; one added later would stay
    // blank until the next language change.
    retitle();
    updateExportEnabled();
}

QAction* MainToolBar::addItem(const char* key, const char* symbol, const char* name) {
    QAction* action = addAction(SymbolImage::icon(symbol), QString());
    action->setObjectName(name);
    action->setProperty(keyProperty, QString::fromUtf8(key));
    return action;
}

QToolButton* MainToolBar::addMenuItem(const char* key, const char* symbol, const char* name, QMenu* menu) {
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The menu's own action becomes the button's default action, so the button takes its icon and
    // text from it and follows when retitle changes that text.
    QAction* action = menu->menuAction();
    action->setIcon(SymbolImage::icon(symbol));
    action->setProperty(keyProperty, QString::fromUtf8(key));
    button->setDefaultAction(action);
    // After the default action, which would make the button a split one.
    button->setPopupMode(QToolButton::InstantPopup);
    addWidget(button);
    return button;
}

// The entry starts blank and belongs to the menu. Its key has to be set here, since retitle passes
// over actions that have none.
QAction* MainToolBar::addMenuEntry(QMenu* menu, const char* key, std::function<void()> action) {
    QAction* entry = menu->addAction(QString());
    entry->setProperty(keyProperty, QString::fromUtf8(key));
    connect(entry, &QAction::triggered, this, std::move(action));
    return entry;
}

void MainToolBar::buildPlotMenu() {
    // plot(kind, doubleY) runs nothing itself but returns the handler for one entry. The handler
    // captures its arguments by value, because it is called long after this function and its
    // locals are gone. A missing requestPlot is noticed only when the entry is chosen, and then
    // nothing happens.
    const auto plot = [this](PlotKind kind, bool doubleY) {
        return [this, kind, doubleY] {
            if (services_.requestPlot) services_.requestPlot(state_, kind, doubleY);
        };
    };
    const auto addPlots = [&](std::span<const PlotMenu::PlotItem> items) {
        for (const PlotMenu::PlotItem& item : items) addMenuEntry(plotMenu_, item.title, plot(item.kind, item.doubleY));
    };
    addPlots(PlotMenu::firstGroup);
    // The histogram has a flag of its own on the state instead of going through requestPlot, so it
    // is added by hand between the groups.
    addMenuEntry(plotMenu_, "Histogram…", [this] { state_.setShowHistogram(true); });
    plotMenu_->addSeparator();
    addPlots(PlotMenu::threeD);
    plotMenu_->addSeparator();
    addPlots(PlotMenu::doubleYGroup);
}

void MainToolBar::buildAnalysisMenu() {
    // Works like plot above: request(AnalysisOp::fit) returns a handler that, once chosen, stores
    // that operation as the state's analysis request. The nonlinear fit and batch entries set
    // their own flags instead.
    const auto request = [this](AnalysisOp op) {
        return [this, op] { state_.setAnalysisRequest(op); };
    };
    addMenuEntry(analysisMenu_, "Smoothing…", request(AnalysisOp::smooth));
    addMenuEntry(analysisMenu_, "Normalize…", request(AnalysisOp::normalize));
    addMenuEntry(analysisMenu_, "Derivative", request(AnalysisOp::derivative));
    addMenuEntry(analysisMenu_, "Integrate", request(AnalysisOp::integrate));
    addMenuEntry(analysisMenu_, "Baseline Correction…", request(AnalysisOp::baseline));
    addMenuEntry(analysisMenu_, "Find Peaks…", request(AnalysisOp::findPeaks));
    analysisMenu_->addSeparator();
    addMenuEntry(analysisMenu_, "Curve Fitting…", request(AnalysisOp::fit));
    addMenuEntry(analysisMenu_, "Nonlinear Curve Fit…", [this] { state_.setShowNonlinearFit(true); });
    addMenuEntry(analysisMenu_, "Multi-Peak Fit…", request(AnalysisOp::multiPeakFit));
    analysisMenu_->addSeparator();
    addMenuEntry(analysisMenu_, "Batch Processing…", [this] { state_.setShowBatch(true); });
}

// The lookup starts from the stored English key each time, never from the text on show, so the
// language can be switched any number of times.
void MainToolBar::retitle() {
    const Lang lang = state_.language().resolved();
    const auto retitleAction = [lang](QAction* action) {
        const QVariant key = action->property(keyProperty);
        // addWidget gives the bar an action of its own for each menu button, and that one has no
        // key, nor do the separators; they are skipped here. The visible text of the two buttons
        // comes from the menu actions retitled below.
        if (key.isValid()) setTexts(action, L10n::text(key.toString(), lang));
    };
    for (QAction* action : actions()) retitleAction(action);
    retitleAction(plotMenu_->menuAction());
    retitleAction(analysisMenu_->menuAction());
    for (QAction* action : plotMenu_->actions()) retitleAction(action);
    for (QAction* action : analysisMenu_->actions()) retitleAction(action);
}

void MainToolBar::updateExportEnabled() {
    // Without a hasExportPage callback the item stays disabled.
    export_->setEnabled(services_.hasExportPage && services_.hasExportPage(state_));
}

}  // namespace lumetrax
