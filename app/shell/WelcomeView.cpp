// The welcome page.
#include "app/shell/WelcomeView.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/localization/L10n.hpp"
#include "app/shell/SymbolImage.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

// Builds the widgets without text and leaves the wording to refresh(), called at the end, so the
// first display and a language change share one path. The state is kept by reference and must
// outlive the page.
WelcomeView::WelcomeView(AppState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName("welcome");
    auto* column = new QVBoxLayout(this);
    column->setSpacing(16);
    // This stretch and the equal one after the buttons share the spare height, which centres the
    // content vertically.
    column->addStretch(1);

    auto* image = new QLabel(this);
    // The disabled rendering gives a muted picture. It is taken once here; refresh() does not
    // renew it.
    image->setPixmap(SymbolImage::icon("chart.xyaxis.line").pixmap(54, 54, QIcon::Disabled));
    image->setAlignment(Qt::AlignCenter);
    column->addWidget(image);

    invitation_ = new QLabel(this);
    invitation_->setObjectName("invitation");
    invitation_->setAlignment(Qt::AlignCenter);
    // Naming a palette role instead of a fixed colour lets the text follow palette changes.
    invitation_->setForegroundRole(QPalette::PlaceholderText);
    QFont font = invitation_->font();
    // A quarter larger than the label's own font: 12 points become 15.
    font.setPointSizeF(font.pointSizeF() * 1.25);
    invitation_->setFont(font);
    column->addWidget(invitation_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    import_ = new QPushButton(this);
    import_->setObjectName("importData");
    paste_ = new QPushButton(this);
    paste_->setObjectName("pasteData");
    newWorksheet_ = new QPushButton(this);
    newWorksheet_->setObjectName("newWorksheet");
    buttons->addWidget(import_);
    buttons->addWidget(paste_);
    buttons->addWidget(newWorksheet_);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);

    connect(import_, &QPushButton::clicked, this, [this] { state_.importDialog(); });
    connect(paste_, &QPushButton::clicked, this, [this] { state_.pasteData(); });
    connect(newWorksheet_, &QPushButton::clicked, this, [this] { state_.newWorksheet(); });
    refresh();
}

// Nothing in this class listens for a language change, so the owner has to call this after one.
// The English text serves as the lookup key.
void WelcomeView::refresh() {
    const Lang lang = state_.language().resolved();
    invitation_->setText(L10n::text("Drop data files here, or paste data from Excel.", lang));
    import_->setText(L10n::text("Import Data…", lang));
    paste_->setText(L10n::text("Paste Data from Clipboard", lang));
    newWorksheet_->setText(L10n::text("New Worksheet", lang));
}

QString WelcomeView::invitationText() const { return invitation_->text(); }

}  // namespace lumetrax
