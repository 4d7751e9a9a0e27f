// The build-once, refill-on-change frame of the inspector panes.
#include "app/inspectors/BoundPane.hpp"

#include <QApplication>
#include <QVBoxLayout>

#include "app/state/AppState.hpp"
#include "core/model/LineStyle.hpp"

namespace lumetrax {

BoundPane::BoundPane(AppState& state, QWidget* parent) : QWidget(parent), state_(state) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
}

void BoundPane::start() {
    connect(&state_, &AppState::projectChanged, this, &BoundPane::refresh);
    connect(&state_, &AppState::languageChanged, this, &BoundPane::rebuild);
    rebuild();
}

Lang BoundPane::lang() const {
    return state_.language().resolved();
}

QString BoundPane::loc(const char* english) const {
    return L10n::text(QString::fromUtf8(english), lang());
}

std::vector<std::pair<QString, int>> BoundPane::lineStyleEntries() const {
    static const std::pair<const char*, LineStyle> styles[] = {
        {"Solid", LineStyle::solid}, {"Dash", LineStyle::dash}, {"Dot", LineStyle::dot}, {"Dash Dot", LineStyle::dashDot}};
    std::vector<std::pair<QString, int>> entries;
    for (const auto& [key, style] : styles) entries.emplace_back(loc(key), static_cast<int>(style));
    return entries;
}

void BoundPane::refresh() {
    if (shape() != builtShape_) {
        rebuild();
        return;
    }
    fields_.refresh();
}

void BoundPane::rebuild() {
    // The control with the focus gets it back in the new form, found by its name.
    QString focused;
    if (QWidget* f = QApplication::focusWidget(); f && isAncestorOf(f)) focused = f->objectName();
    fields_.clear();
    builtShape_ = shape();
    auto* content = new QWidget(this);
    auto* form = new QVBoxLayout(content);
    form->setContentsMargins(0, 0, 0, 0);
    build(form, lang());
    // Sections keep their height; spare room goes below the last one.
    form->addStretch(1);
    fields_.refresh();
    // A control of the old form may be emitting the signal that led here: it goes once control is
    // back in the event loop.
    if (content_) {
        layout()->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    content_ = content;
    layout()->addWidget(content_);
    // Shown and laid out now, not when the event loop gets to it: the pane is never laid out
    // without a form (a scroll area around it would fall back to its top), so that a control the
    // new form keeps where the old one had it stays under the pointer.
    content_->show();
    layout()->activate();
    if (!focused.isEmpty())
        if (auto* again = content_->findChild<QWidget*>(focused)) again->setFocus();
}

}  // namespace lumetrax
