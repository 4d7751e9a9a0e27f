// The inspector kit: number fields, steppers, sliders, colour buttons, section and caption
// makers, and the field bindings that fill and write them.
#include "app/inspectors/InspectorControls.hpp"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include "app/inspectors/WrappingCheckBox.hpp"

namespace lumetrax {

// ---- NumberField ------------------------------------------------------------------------------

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
    // the decimal it stands for. No group separators: a field shows what it reads back, and
    // "1,207.86" beside "845.63" in one dialog reads as two kinds of number (or, copied elsewhere,
    // as two numbers).
    QLocale ungrouped = locale;
    ungrouped.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return ungrouped.toString(value, 'g', 10);
}

void NumberField::setValue(double value) {
    if (isModified() && hasFocus()) return;
    value_ = value;
    const QString shown = written(value, locale());
    if (text() != shown) setText(shown);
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

// ---- Stepper ----------------------------------------------------------------------------------

Stepper::Stepper(const QString& label, double value, double lo, double hi, double step,
                 std::function<void(double)> onStep, QWidget* parent)
    : QWidget(parent),
      label_(new QLabel(label, this)),
      down_(new QToolButton(this)),
      up_(new QToolButton(this)),
      value_(value),
      lo_(lo),
      hi_(hi),
      onStep_(std::move(onStep)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    label_->setWordWrap(true);  // a long label takes a second line in a narrow column
    row->addWidget(label_, 1);
    row->addWidget(down_);
    row->addWidget(up_);
    down_->setText(QStringLiteral("−"));
    up_->setText(QStringLiteral("+"));
    down_->setObjectName(QStringLiteral("down"));
    up_->setObjectName(QStringLiteral("up"));
    setValue(value, label);
    connect(down_, &QToolButton::clicked, this, [this, step] {
        if (onStep_) onStep_(stepped(-step));
    });
    connect(up_, &QToolButton::clicked, this, [this, step] {
        if (onStep_) onStep_(stepped(step));
    });
}

double Stepper::stepped(double delta) const {
    // The sum of a value and a decimal step picks up binary noise (0.2 + 0.1); ten decimals are
    // far finer than any step and give back the decimal the user sees.
    return std::clamp(std::round((value_ + delta) * 1e10) / 1e10, lo_, hi_);
}

void Stepper::setValue(double value, const QString& label) {
    value_ = value;
    if (label_->text() != label) label_->setText(label);
    down_->setEnabled(value > lo_);
    up_->setEnabled(value < hi_);
}

QString Stepper::labelText(const QString& word, const std::string& value, const QString& unit) {
    return word + QStringLiteral(": ") + QString::fromStdString(value) + unit;
}

// ---- ScaledSlider -----------------------------------------------------------------------------

ScaledSlider::ScaledSlider(double lo, double hi, QWidget* parent) : QSlider(Qt::Horizontal, parent), lo_(lo), hi_(hi) {
    setRange(0, steps);
    setSingleStep(10);
    setPageStep(100);
    connect(this, &QSlider::valueChanged, this, [this] { emit scaledValueChanged(scaledValue()); });
}

double ScaledSlider::scaledValue() const {
    // Whole thousandths of the range, rounded to ten decimals, so 0.35 reads back as 0.35.
    const double v = lo_ + (hi_ - lo_) * value() / steps;
    return std::round(v * 1e10) / 1e10;
}

void ScaledSlider::setScaledValue(double value) {
    const QSignalBlocker quiet(this);
    if (!std::isfinite(value)) value = lo_;
    const double t = (std::clamp(value, lo_, hi_) - lo_) / (hi_ - lo_);
    setValue(static_cast<int>(std::lround(t * steps)));
}

// ---- ColorButton ------------------------------------------------------------------------------

namespace {

ColorButton::Picker& picker() {
    static ColorButton::Picker p = [](const QColor& initial, QWidget* parent) {
        return QColorDialog::getColor(initial, parent, QString(), QColorDialog::ShowAlphaChannel);
    };
    return p;
}

}  // namespace

ColorButton::ColorButton(QWidget* parent) : QToolButton(parent) {
    setAutoRaise(false);
    connect(this, &QToolButton::clicked, this, &ColorButton::pick);
    setColor(RGBAColor::black);
}

void ColorButton::setPicker(Picker p) {
    picker() = std::move(p);
}

QColor ColorButton::toQColor(const RGBAColor& c) {
    auto unit = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; };
    return QColor::fromRgbF(float(unit(c.r)), float(unit(c.g)), float(unit(c.b)), float(unit(c.a)));
}

RGBAColor ColorButton::fromQColor(const QColor& color) {
    if (!color.isValid()) return RGBAColor::black;
    const QColor rgb = color.toRgb();
    if (!rgb.isValid()) return RGBAColor::black;
    return RGBAColor(rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF());
}

void ColorButton::setColor(const RGBAColor& color) {
    color_ = color;
    QPixmap swatch(28, 14);
    swatch.fill(Qt::transparent);
    QPainter p(&swatch);
    p.fillRect(swatch.rect(), Qt::white);
    p.fillRect(QRect(0, 0, 14, 7), Qt::lightGray);
    p.fillRect(QRect(14, 7, 14, 7), Qt::lightGray);
    p.fillRect(swatch.rect(), toQColor(color));
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    p.end();
    setIcon(QIcon(swatch));
    setIconSize(swatch.size());
}

void ColorButton::pick() {
    const QColor chosen = picker()(toQColor(color_), this);
    // A cancelled dialog hands back an invalid colour: nothing is written.
    if (!chosen.isValid()) return;
    const RGBAColor color = fromQColor(chosen);
    setColor(color);
    emit colorPicked(color);
}

// ---- Makers -----------------------------------------------------------------------------------

QGroupBox* makeSection(const QString& title, QFormLayout** form, QWidget* parent) {
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QFormLayout(box);
    layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    layout->setRowWrapPolicy(QFormLayout::WrapLongRows);
    if (form) *form = layout;
    return box;
}

QComboBox* makePicker(QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(8);
    return box;
}

QLabel* makeCaption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QToolButton* makeIconButton(const QString& themeIcon, const QString& fallbackText, const QString& helpTip,
                            QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    QIcon icon = QIcon::fromTheme(themeIcon);
    // No font here may hold the trash-can emoji: the style's own picture stands in for it.
    if (icon.isNull() && themeIcon == QLatin1String("user-trash"))
        icon = button->style()->standardIcon(QStyle::SP_TrashIcon);
    if (icon.isNull())
        button->setText(fallbackText);
    else
        button->setIcon(icon);
    button->setToolTip(helpTip);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; }"));
    return button;
}

// ---- FieldBindings ----------------------------------------------------------------------------

namespace {

// A field keeps room for a short name or a number ("888.888") however long the labels of its
// form are: the form then puts a long label above its field instead of squeezing every field of
// the form to a few points (in Japanese the curve's legend name was 24 points wide).
void keepRoomToType(QLineEdit* field) {
    field->setMinimumWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("888.888")) + 12);
}

}  // namespace

QLineEdit* FieldBindings::text(std::function<QString()> read, std::function<void(const QString&)> write) {
    auto* field = new QLineEdit;
    keepRoomToType(field);
    QObject::connect(field, &QLineEdit::textEdited, field, [write](const QString& typed) { write(typed); });
    refreshers_.push_back([field, read] {
        const QString stored = read();
        // The field being typed in already shows what it wrote: setting it again would move its
        // cursor to the end.
        if (field->text() == stored) return;
        const QSignalBlocker quiet(field);
        field->setText(stored);
    });
    return field;
}

NumberField* FieldBindings::number(std::function<double()> read, std::function<void(double)> write) {
    auto* field = new NumberField(read(), std::move(write));
    keepRoomToType(field);
    refreshers_.push_back([field, read] {
        const QSignalBlocker quiet(field);
        field->setValue(read());
    });
    return field;
}

QCheckBox* FieldBindings::toggle(const QString& label, std::function<bool()> read, std::function<void(bool)> write) {
    auto* box = new WrappingCheckBox(label);
    QObject::connect(box, &QCheckBox::toggled, box, [write](bool on) { write(on); });
    refreshers_.push_back([box, read] {
        const QSignalBlocker quiet(box);
        box->setChecked(read());
    });
    return box;
}

QString pickerText(const QString& text) {
    if (text.size() <= pickerLength) return text;
    qsizetype cut = pickerLength - 1;
    // Never half a surrogate pair.
    if (text.at(cut - 1).isHighSurrogate()) --cut;
    return text.left(cut) + QChar(0x2026);
}

QComboBox* FieldBindings::picker(std::vector<std::pair<QString, int>> entries, std::function<int()> read,
                                 std::function<void(int)> write) {
    auto* box = makePicker();
    for (const auto& [shown, tag] : entries) box->addItem(shown, tag);
    QObject::connect(box, &QComboBox::activated, box, [box, write](int index) {
        if (index >= 0) write(box->itemData(index).toInt());
    });
    refreshers_.push_back([box, read] {
        const QSignalBlocker quiet(box);
        box->setCurrentIndex(box->findData(read()));
    });
    return box;
}

Stepper* FieldBindings::stepper(double lo, double hi, double step, std::function<QString(double)> label,
                                std::function<double()> read, std::function<void(double)> write) {
    const double now = read();
    auto* stepper = new Stepper(label(now), now, lo, hi, step, std::move(write));
    refreshers_.push_back([stepper, read, label] {
        const double value = read();
        stepper->setValue(value, label(value));
    });
    return stepper;
}

ScaledSlider* FieldBindings::slider(double lo, double hi, std::function<double()> read,
                                    std::function<void(double)> write) {
    auto* slider = new ScaledSlider(lo, hi);
    QObject::connect(slider, &ScaledSlider::scaledValueChanged, slider, [write](double v) { write(v); });
    refreshers_.push_back([slider, read] { slider->setScaledValue(read()); });
    return slider;
}

ColorButton* FieldBindings::color(std::function<RGBAColor()> read, std::function<void(const RGBAColor&)> write) {
    auto* button = new ColorButton;
    QObject::connect(button, &ColorButton::colorPicked, button, [write](const RGBAColor& c) { write(c); });
    refreshers_.push_back([button, read] { button->setColor(read()); });
    return button;
}

void FieldBindings::refresh() const {
    for (const auto& refresh : refreshers_) refresh();
}

}  // namespace lumetrax
