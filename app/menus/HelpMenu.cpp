// The Help menu: the manual at its top or at one of six topics, and the two help actions.
#include <QAction>
#include <QMenu>

#include "app/menus/MenuBuilder.hpp"
#include "app/menus/MenuGroups.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax::HelpMenu {

namespace {

struct Topic {
    const char* title;
    const char* anchor;
};

constexpr Topic topics[] = {
    {"Lumetrax User Manual", ""},          {"Quick Start", "quickstart"},        {"Importing Data", "import"},
    {"Fitting and Peak Analysis", "fit"},  {"Exporting for Journals", "export"}, {"Keyboard Shortcuts", "shortcuts"},
    {"Frequently Asked Questions", "faq"},
};

}  // namespace

void showManual(MenuBuilder& b, const char* anchor) {
    AppState& state = b.state();
    state.setHelpAnchor(QString::fromLatin1(anchor));
    // The counter grows on every request, the same anchor included, so the window acts each time.
    state.setHelpAnchorRequest(state.helpAnchorRequest() + 1);
    b.hooks().openWindow(QStringLiteral("help"));
}

void build(MenuBuilder& b, QMenu* help) {
    for (const Topic& topic : topics) {
        const char* anchor = topic.anchor;
        b.item(help, topic.title, [&b, anchor] { showManual(b, anchor); });
    }
    help->addSeparator();
    const auto reveal = b.hooks().revealExamples;
    b.item(help, "Show Example Data in File Manager", [reveal] { reveal(); });
    const auto savePDF = b.hooks().saveManualPDF;
    b.item(help, "Save Manual as PDF…", [savePDF] { savePDF(); });
}

}  // namespace lumetrax::HelpMenu
