// InspectorControls: the kit of form controls every inspector pane is built of. NumberField shows
// a number in the locale's standard format and hands over the number read back from the text when
// an edit is committed (text that is not a finite number is refused and the shown value
// restored). Stepper is a text label with minus and plus buttons over a closed range. ScaledSlider
// is a slider over a continuous range, ColorButton a swatch that opens the colour picker with
// opacity. FieldBindings ties controls to one field each of an item the pane reads through an
// AppState binding: a control's edit writes the whole item back at once, and refresh() fills
// every control from the document with its signals blocked, so that showing or refreshing a pane
// never writes.
#pragma once

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QColor>
#include <QLineEdit>
#include <QSlider>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include "core/model/RGBAColor.hpp"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLayout;

namespace lumetrax {

// w with the object name by which tests and the pane's own code find it; returns w.
template <class W>
W* named(W* w, const char* name) {
    w->setObjectName(QString::fromUtf8(name));
    return w;
}

class NumberField : public QLineEdit {
    Q_OBJECT
public:
    NumberField(double value, std::function<void(double)> onCommit, QWidget* parent = nullptr);

    // The number the text reads as in the locale, when it is a finite one. Infinity and NaN,
    // which the locale also reads, count as no number: no project file could store them.
    static std::optional<double> read(const QString& text, const QLocale& locale);
    // The value as the locale writes it, to ten significant digits.
    static QString written(double value, const QLocale& locale);

    // Shows a value from the document; a field with an edit in progress keeps what is typed.
    void setValue(double value);
    double value() const { return value_; }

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
    double value() const { return value_; }
    // Shows a new value and its label.
    void setValue(double value, const QString& label);

    // A stepper's label: the localised word, ": ", the value as already formatted, then the unit
    // when there is one ("Line Width: 1.50 pt").
    static QString labelText(const QString& word, const std::string& value, const QString& unit = {});

private:
    double stepped(double delta) const;

    QLabel* label_;
    QToolButton* down_;
    QToolButton* up_;
    double value_;
    double lo_;
    double hi_;
    std::function<void(double)> onStep_;
};

// A horizontal slider over lo … hi, continuous to a thousandth of the range.
class ScaledSlider : public QSlider {
    Q_OBJECT
public:
    ScaledSlider(double lo, double hi, QWidget* parent = nullptr);
    double scaledValue() const;
    // Moves the handle to the value, clamped to the range; emits nothing.
    void setScaledValue(double value);

signals:
    void scaledValueChanged(double value);

private:
    static constexpr int steps = 1000;
    double lo_;
    double hi_;
};

// A swatch of the colour; a click opens the colour picker with opacity.
class ColorButton : public QToolButton {
    Q_OBJECT
public:
    explicit ColorButton(QWidget* parent = nullptr);
    const RGBAColor& color() const { return color_; }
    void setColor(const RGBAColor& color);
    // The document's colour as an sRGB colour, and back: a picked colour converted to sRGB, or
    // black when it has no conversion.
    static QColor toQColor(const RGBAColor& color);
    static RGBAColor fromQColor(const QColor& color);
    // What the picker dialog hands back; tests put in their own.
    using Picker = std::function<QColor(const QColor& initial, QWidget* parent)>;
    static void setPicker(Picker picker);

signals:
    void colorPicked(const lumetrax::RGBAColor& color);

private:
    void pick();
    RGBAColor color_;
};

// A labelled section of a form: a group box holding a two-column form.
QGroupBox* makeSection(const QString& title, QFormLayout** form, QWidget* parent = nullptr);
// A picker that may be narrower than its longest entry when the column is: a long graph or curve
// name never widens the pane, and the open list still shows every entry whole.
QComboBox* makePicker(QWidget* parent = nullptr);
// A line of small, dimmed text that wraps.
QLabel* makeCaption(const QString& text, QWidget* parent = nullptr);
// A name or title as a picker entry shows it: cut after `pickerLength` characters, with an
// ellipsis, so that no entry costs the layout of a whole long text at every repaint.
inline constexpr int pickerLength = 80;
QString pickerText(const QString& text);
// A borderless button showing only an icon from the theme (its name as text when the theme has
// none), with a help tip.
QToolButton* makeIconButton(const QString& themeIcon, const QString& fallbackText, const QString& helpTip,
                            QWidget* parent = nullptr);

// The controls of one pane bound to fields of the document. Each maker takes the field's read
// (from the document, at every refresh) and its write (of the whole item, through a binding).
class FieldBindings {
public:
    // A text field that writes at every keystroke.
    QLineEdit* text(std::function<QString()> read, std::function<void(const QString&)> write);
    NumberField* number(std::function<double()> read, std::function<void(double)> write);
    QCheckBox* toggle(const QString& label, std::function<bool()> read, std::function<void(bool)> write);
    // Entries are (shown text, tag); a stored tag that is no entry shows no entry.
    QComboBox* picker(std::vector<std::pair<QString, int>> entries, std::function<int()> read,
                      std::function<void(int)> write);
    // `label` makes the stepper's whole label from its value.
    Stepper* stepper(double lo, double hi, double step, std::function<QString(double)> label,
                     std::function<double()> read, std::function<void(double)> write);
    ScaledSlider* slider(double lo, double hi, std::function<double()> read, std::function<void(double)> write);
    ColorButton* color(std::function<RGBAColor()> read, std::function<void(const RGBAColor&)> write);

    // Anything else the refresh must bring up to date (a caption that depends on the values).
    void onRefresh(std::function<void()> refresh) { refreshers_.push_back(std::move(refresh)); }

    // Fills every control from the document, with its signals blocked.
    void refresh() const;
    void clear() { refreshers_.clear(); }

private:
    std::vector<std::function<void()>> refreshers_;
};

}  // namespace lumetrax
