// Number fields and steppers of the inspector forms.
#include "app/inspectors/InspectorControls.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace lumetrax {

NumberField::NumberField(double value, std::function<void(double)> onCommit, QWidget* parent)
    : QLineEdit(parent), value_(value), onCommit_(std::move(onCommit)) {
    setText(written(value_, locale()));
    connect(this, &QLineEdit::editingFinished, this, &NumberField::commit);
}

std::optional<double> NumberField::read(const QString& text, const QLocale& locale) {
    bool ok = false;
    const double value = locale.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

QString NumberField::written(double value, const QLocale& locale) {
    // Ten significant digits: a length that came out of arithmetic (6.6000000000000005) reads as
    // the decimal it stands for.
    return locale.toString(value, 'g', 10);
}

void NumberField::commit() {
    // Focus leaving an untouched field commits nothing.
    if (!isModified()) return;
    setModified(false);
    const std::optional<double> value = read(text(), locale());
    if (!value) {
        setText(written(value_, locale()));
        return;
    }
    value_ = *value;
    if (onCommit_) onCommit_(*value);
}

Stepper::Stepper(const QString& label, double value, double lo, double hi, double step,
                 std::function<void(double)> onStep, QWidget* parent)
    : QWidget(parent), label_(new QLabel(label, this)), down_(new QToolButton(this)), up_(new QToolButton(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(label_, 1);
    row->addWidget(down_);
    row->addWidget(up_);
    down_->setText(QStringLiteral("−"));
    up_->setText(QStringLiteral("+"));
    down_->setObjectName(QStringLiteral("down"));
    up_->setObjectName(QStringLiteral("up"));
    // The sum of a value and a decimal step picks up binary noise (0.2 + 0.1); ten decimals
    // are far finer than any step and give back the decimal the user sees.
    auto stepped = [value, lo, hi](double delta) {
        return std::clamp(std::round((value + delta) * 1e10) / 1e10, lo, hi);
    };
    down_->setEnabled(value > lo);
    up_->setEnabled(value < hi);
    connect(down_, &QToolButton::clicked, this, [onStep, stepped, step] { onStep(stepped(-step)); });
    connect(up_, &QToolButton::clicked, this, [onStep, stepped, step] { onStep(stepped(step)); });
}

}  // namespace lumetrax
