// InspectorControls: the small form controls the inspectors are built of. NumberField shows a
// number in the locale's standard format and hands over the number read back from the text when
// an edit is committed (text that is not a finite number is refused and the shown value
// restored). Stepper is a text label with minus and plus buttons over a closed range.
#pragma once

#include <functional>
#include <optional>

#include <QLineEdit>
#include <QString>
#include <QWidget>

class QLabel;
class QToolButton;

namespace lumetrax {

class NumberField : public QLineEdit {
    Q_OBJECT
public:
    NumberField(double value, std::function<void(double)> onCommit, QWidget* parent = nullptr);

    // The number the text reads as in the locale, when it is a finite one. Infinity and NaN,
    // which the locale also reads, count as no number: no project file could store them.
    static std::optional<double> read(const QString& text, const QLocale& locale);
    // The value as the locale writes it, to ten significant digits.
    static QString written(double value, const QLocale& locale);

private:
    void commit();

    double value_;
    std::function<void(double)> onCommit_;
};

class Stepper : public QWidget {
    Q_OBJECT
public:
    // `onStep` receives the value one step down or up, kept within lo … hi; a button that would
    // leave the range is disabled.
    Stepper(const QString& label, double value, double lo, double hi, double step, std::function<void(double)> onStep,
            QWidget* parent = nullptr);

    QLabel* label() const { return label_; }
    QToolButton* downButton() const { return down_; }
    QToolButton* upButton() const { return up_; }

private:
    QLabel* label_;
    QToolButton* down_;
    QToolButton* up_;
};

}  // namespace lumetrax
