// The sheet frame: layout, fonts of its parts and the keys that close it.
#include "app/dialogs/analysis/SheetFrame.hpp"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/state/AppState.hpp"

namespace lumetrax {

namespace {

// Text sizes relative to the body font, as the platform's text styles relate them (body 13 pt,
// title-2 17 pt, caption 10 pt).
constexpr double titleScale = 17.0 / 13.0;
constexpr double captionScale = 10.0 / 13.0;

}  // namespace

// Stacks title, content and button row in one column. The state is kept by reference and must
// outlive the sheet. Derived sheets fill content() and add their buttons afterwards; until then
// the closing row is empty.
SheetFrame::SheetFrame(AppState& state, QSize size, const QString& titleKey, QWidget* parent)
    : QDialog(parent), state_(state) {
    setFixedSize(size);
    setWindowTitle(text(titleKey));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(spacing);

    title_ = new QLabel(text(titleKey), this);
    title_->setObjectName(QStringLiteral("sheetTitle"));
    QFont titleFont = title_->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * titleScale);
    titleFont.setBold(true);
    title_->setFont(titleFont);
    column->addWidget(title_);

    // Created without a parent; addLayout() hands it to the column. Its stretch of 1 takes the
    // spare height, which keeps the button row at the bottom edge.
    content_ = new QVBoxLayout;
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(spacing);
    column->addLayout(content_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    // The leading and trailing parts are separate layouts around one stretch, so adding to either
    // side never disturbs the order on the other.
    leading_ = new QHBoxLayout;
    trailing_ = new QHBoxLayout;
    buttons->addLayout(leading_);
    buttons->addStretch(1);
    buttons->addLayout(trailing_);
    column->addLayout(buttons);
}

// Resolved at each call, but the title and button texts are looked up once when they are made. The
// frame does not look them up again if the language changes while it is open.
Lang SheetFrame::lang() const {
    return state_.language().resolved();
}

QString SheetFrame::text(const QString& key) const {
    return L10n::text(key, lang());
}

QPushButton* SheetFrame::makeButton(const QString& key) {
    auto* button = new QPushButton(text(key), this);
    // A focused button would otherwise take Return for itself.
    button->setAutoDefault(false);
    return button;
}

// Connects nothing: the caller wires the returned button to its action.
QPushButton* SheetFrame::addLeadingButton(const QString& key) {
    QPushButton* button = makeButton(key);
    leading_->addWidget(button);
    return button;
}

void SheetFrame::addLeadingWidget(QWidget* widget) {
    leading_->addWidget(widget);
}

// Inserting at position 0 puts the button before the confirming one, whichever of the two is set
// first.
QPushButton* SheetFrame::setCancelButton(const QString& key) {
    cancel_ = makeButton(key);
    cancel_->setObjectName(QStringLiteral("cancel"));
    trailing_->insertWidget(0, cancel_);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    return cancel_;
}

// Unlike the cancel button, this one is not connected to a closing slot. The sheet connects it
// itself, because its action may fail and leave the sheet open.
QPushButton* SheetFrame::setConfirmButton(const QString& key) {
    confirm_ = makeButton(key);
    confirm_->setObjectName(QStringLiteral("confirm"));
    confirm_->setDefault(true);
    trailing_->addWidget(confirm_);
    return confirm_;
}

// Returns the panel and passes the form out through `form`; the panel owns the form. The caller
// still has to put the panel into a layout.
QFrame* SheetFrame::groupedForm(QFormLayout*& form, QWidget* parent) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("groupedForm"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setBackgroundRole(QPalette::AlternateBase);
    // Without this the background role would have no visible effect, as a plain child widget does
    // not fill its own background.
    panel->setAutoFillBackground(true);
    form = new QFormLayout(panel);
    form->setContentsMargins(12, 10, 12, 10);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);
    return panel;
}

// Works from the widget's present font, so it should be applied once: 13 pt becomes 10 pt, and a
// second call would shrink it to about 7.7 pt.
void SheetFrame::useCaptionFont(QWidget* widget) {
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * captionScale);
    widget->setFont(font);
}

// Sets a palette role and not a fixed colour, so the text follows the palette when it changes.
void SheetFrame::useSecondaryColour(QWidget* widget) {
    widget->setForegroundRole(QPalette::PlaceholderText);
}

// Takes text that is already looked up; being static, it has no state to ask for the language.
QLabel* SheetFrame::caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    useCaptionFont(label);
    useSecondaryColour(label);
    return label;
}

QLabel* SheetFrame::headline(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// Handles Return, Enter and Escape itself and leaves other keys to QDialog. The keypad modifier is
// masked out so that the keypad's Enter counts as plain; with Shift or Ctrl held, the key goes on
// to QDialog.
void SheetFrame::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        // A disabled confirming button ignores Return; no other button takes it.
        if (confirm_ && confirm_->isVisible() && confirm_->isEnabled()) confirm_->click();
        // Accepted even when nothing was clicked, so the key ends here and does not reach
        // QDialog's own handling of Return.
        event->accept();
        return;
    }
    // Goes through the cancel button when there is one, so that anything connected to its click
    // runs for Escape too. A disabled cancel button ignores click(), and Escape then does nothing.
    if (plain && key == Qt::Key_Escape) {
        if (cancel_)
            cancel_->click();
        else
            reject();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace lumetrax
