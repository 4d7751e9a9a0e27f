// The help window's content: tool bar, manual and their wiring to the state.
#include "app/shell/HelpWindowView.hpp"

#include <QAction>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/localization/L10n.hpp"
#include "app/shell/ManualWebView.hpp"
#include "app/shell/SymbolImage.hpp"
#include "app/state/AppState.hpp"
#include "app/state/HelpResources.hpp"

namespace lumetrax {

// Builds the help window's tool bar and manual, and drives the manual with one set of four values:
// anchor, anchor request number, search text and search request number. The numbers rise with each
// request, so asking again for the same anchor or text still differs from the last time. Contents
// goes through AppState, whose signal leads back to updateManual, while a search is counted in the
// view itself.
HelpWindowView::HelpWindowView(AppState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName(QStringLiteral("helpWindowView"));
    toolBar_ = new QToolBar(this);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    contents_ = toolBar_->addAction(SymbolImage::icon(QStringLiteral("list.bullet")), QString());
    contents_->setObjectName(QStringLiteral("contents"));
    connect(contents_, &QAction::triggered, this, [this] {
        // The anchor is cleared before the number rises, because the number's signal runs
        // updateManual, which reads both; in the other order the manual could be given the old
        // anchor.
        state_.setHelpAnchor(std::nullopt);
        state_.setHelpAnchorRequest(state_.helpAnchorRequest() + 1);
    });

    savePDF_ = toolBar_->addAction(SymbolImage::icon(QStringLiteral("arrow.down.doc")), QString());
    savePDF_->setObjectName(QStringLiteral("saveManualPDF"));
    // Decided when the window opens, as the build's resources are.
    savePDF_->setEnabled(HelpResources::manualPDF().has_value());
    connect(savePDF_, &QAction::triggered, this, [this] { state_.saveManualPDF(); });

    search_ = new QLineEdit(toolBar_);
    search_->setObjectName(QStringLiteral("search"));
    search_->setFixedWidth(200);
    search_->setClearButtonEnabled(true);
    toolBar_->addWidget(search_);
    connect(search_, &QLineEdit::returnPressed, this, [this] {
        // Pressing Return twice on the same text sends 1, then 2. Text typed without Return is not
        // sent by itself, but goes along with the next anchor request under the old search number.
        ++searchRequest_;
        updateManual();
    });

    // Made after the search field, whose text is part of the first set of values.
    manual_ =
        new ManualWebView({state_.helpAnchor(), state_.helpAnchorRequest(), search_->text(), searchRequest_}, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar_);
    layout->addWidget(manual_, 1);

    connect(&state_, &AppState::helpAnchorRequestChanged, this, &HelpWindowView::updateManual);
    connect(&state_, &AppState::languageChanged, this, &HelpWindowView::retitle);
    // The actions were added with empty texts, so this first call gives them their titles.
    retitle();
}

void HelpWindowView::updateManual() {
    manual_->update({state_.helpAnchor(), state_.helpAnchorRequest(), search_->text(), searchRequest_});
}

void HelpWindowView::retitle() {
    const Lang lang = state_.language().resolved();
    const QString contents = L10n::text(QStringLiteral("Contents"), lang);
    contents_->setText(contents);
    contents_->setToolTip(contents);
    const QString savePDF = L10n::text(QStringLiteral("Save Manual as PDF…"), lang);
    savePDF_->setText(savePDF);
    savePDF_->setToolTip(savePDF);
    search_->setPlaceholderText(L10n::text(QStringLiteral("Search the manual"), lang));
}

}  // namespace lumetrax
