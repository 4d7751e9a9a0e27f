// The fit report sheet: its grid of figures and the copy of the fit's table text.
#include "app/dialogs/analysis/FitReportView.hpp"

#include <algorithm>
#include <cmath>

#include <QClipboard>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLayoutItem>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/model/CFormat.hpp"
#include "core/model/RichText.hpp"

namespace lumetrax {

namespace {

// Shows the figures of one finished fit in a sheet that the constructor builds completely; nothing
// updates it afterwards. The report is moved into the sheet first, and both the labels and the
// copied text are made from that stored report. The grid is filled from top to bottom with one
// running row number, which the cells and dividers share. The sheet's height is settled last,
// because it depends on all the content above it.
constexpr int columnGap = 18;
constexpr int rowGap = 6;

}  // namespace

// The difference from 1 picks the format. For 0.99999987 it is 0.00000013, so ten digits are used
// and the value stays readable, where six decimals would give 1.000000; 0.9876543 is shown as
// 0.987654. A negative value, possible for a poor fit, takes the six decimals too.
QString FitReportView::formatR2(double value) {
    if (!std::isfinite(value)) return QStringLiteral("—");
    if (1 - value < 0.0001) return QString::fromStdString(CFormat::g(value, 10));
    return QString::fromStdString(CFormat::f(value, 6));
}

// Large and small numbers switch to an exponent: 1234567 becomes 1.23457e+06, while 0.5 stays 0.5.
QString FitReportView::formatValue(double value) {
    return QString::fromStdString(CFormat::g(value, 6));
}

// The height of 200 is only a start value; the last step of the constructor replaces it.
FitReportView::FitReportView(AppState& state, FitReport report, QWidget* parent)
    : SheetFrame(state, QSize(sheetWidth, 200), QStringLiteral("Fit Results"), parent), report_(std::move(report)) {
    setObjectName(QStringLiteral("fitReportSheet"));
    if (auto* column = qobject_cast<QVBoxLayout*>(layout())) column->setSpacing(partSpacing);
    content()->setSpacing(partSpacing);
    // Taken from the member, since the parameter has been moved from by now.
    const FitResult& fit = report_.result;

    auto* source = new QLabel(QString::fromStdString(RichText::plain(report_.sourceLabel.toStdString())), this);
    source->setObjectName(QStringLiteral("sourceLabel"));
    useSecondaryColour(source);
    source->setWordWrap(true);
    content()->addWidget(source);

    auto* formula = new QLabel(QString::fromStdString(fit.formula), this);
    formula->setObjectName(QStringLiteral("formula"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system's fixed font brings its own size, so the label's size is put in to match the text
    // around it.
    mono.setPointSizeF(formula->font().pointSizeF());
    formula->setFont(mono);
    formula->setWordWrap(true);
    formula->setTextInteractionFlags(Qt::TextSelectableByMouse);
    content()->addWidget(formula);

    // Made without a parent: the scroll area takes ownership in setWidget() below.
    auto* table = new QWidget;
    table->setObjectName(QStringLiteral("fitTable"));
    grid_ = new QGridLayout(table);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(columnGap);
    grid_->setVerticalSpacing(rowGap);
    grid_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    int row = 0;
    // Leaves the row number alone, so several cells can share a row and the caller moves on. The
    // label is returned for further styling, as the header cells need.
    const auto cell = [&](int r, int c, const QString& text, bool selectable) {
        auto* label = new QLabel(text, table);
        if (selectable) label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid_->addWidget(label, r, c, Qt::AlignLeft | Qt::AlignVCenter);
        return label;
    };
    // Unlike a cell, a divider takes a whole grid row and advances the number itself. With three
    // parameters and no derived values the header is row 0, the dividers are rows 1 and 5, the
    // parameters rows 2 to 4 and the closing figures rows 6 to 9.
    const auto divider = [&] {
        auto* line = new QFrame(table);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        grid_->addWidget(line, row++, 0, 1, 3);
    };
    const QString headers[] = {text(QStringLiteral("Parameter")), text(QStringLiteral("Value")),
                               text(QStringLiteral("Standard Error"))};
    for (int c = 0; c < 3; ++c) {
        QLabel* header = cell(row, c, headers[c], false);
        QFont bold = header->font();
        bold.setBold(true);
        header->setFont(bold);
    }
    ++row;
    divider();
    // One row per parameter name; a result whose lists disagree in length shows only the rows
    // that all three lists hold, never reading past the end of one.
    const std::size_t parameters = std::min({fit.parameterNames.size(), fit.values.size(), fit.errors.size()});
    for (std::size_t i = 0; i < parameters; ++i, ++row) {
        cell(row, 0, QString::fromStdString(fit.parameterNames[i]), false);
        cell(row, 1, formatValue(fit.values[i]), true);
        cell(row, 2, formatValue(fit.errors[i]), true);
    }
    // Derived values have no standard error here, so their third cell stays empty. Without any,
    // the divider is left out too, or two lines would follow each other.
    if (!fit.derived.empty()) {
        divider();
        for (const NamedValue& derived : fit.derived) {
            cell(row, 0, QString::fromStdString(derived.name), false);
            cell(row, 1, formatValue(derived.value), true);
            ++row;
        }
    }
    divider();
    // "R²" is written the same in every language.
    cell(row, 0, QStringLiteral("R²"), false);
    cell(row++, 1, formatR2(fit.rSquared), true);
    cell(row, 0, text(QStringLiteral("Adj. R²")), false);
    cell(row++, 1, formatR2(fit.adjustedRSquared), true);
    cell(row, 0, text(QStringLiteral("Residual Sum of Squares")), false);
    cell(row++, 1, formatValue(fit.residualSumOfSquares), true);
    cell(row, 0, text(QStringLiteral("Points")), false);
    cell(row++, 1, QString::number(fit.pointCount), true);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("fitScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setWidget(table);
    // Measured only now that every row is in. A table 300 high gets exactly that and needs no
    // scrolling; one 600 high is held at 420 and scrolls.
    scroll_->setFixedHeight(std::min(table->sizeHint().height(), maximumGridHeight));
    content()->addWidget(scroll_);

    // A fit that did not end at a minimum says so beside its figures, not only in the copied text.
    if (!fit.converged) {
        // A string_view need not end in a null character, so its size is passed along in the
        // conversion.
        const std::string_view key = FitResult::notConvergedText(fit.stoppedShort);
        QLabel* ending = caption(text(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()))), this);
        ending->setObjectName(QStringLiteral("notConverged"));
        content()->addWidget(ending);
    }

    content()->addWidget(caption(
        text(QStringLiteral("The fitted curve was added to the graph, and its data to a new worksheet.")), this));

    QPushButton* copy = addLeadingButton(QStringLiteral("Copy Results"));
    copy->setObjectName(QStringLiteral("copyResults"));
    setConfirmButton(QStringLiteral("Done"));
    connect(copy, &QPushButton::clicked, this, &FitReportView::copyResults);
    connect(confirmButton(), &QPushButton::clicked, this, &QDialog::accept);

    // As high as its content, at the fixed width.
    setMinimumSize(0, 0);
    // The limits are lifted in both directions so that an earlier fixed size does not constrain
    // the new one.
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Brings the layout up to date with the widgets just added before it is asked for a height.
    layout()->activate();
    // The wrapped labels make the height depend on the width. heightForWidth() gives -1 when
    // nothing in a layout does, and then the size hint serves.
    setFixedSize(sheetWidth,
                 layout()->heightForWidth(sheetWidth) > 0 ? layout()->heightForWidth(sheetWidth) : sizeHint().height());
}

// A divider is a plain QFrame, so the cast to QLabel fails and the text is empty, as it is for a
// position that holds nothing.
QString FitReportView::cellText(int row, int column) const {
    QLayoutItem* item = grid_->itemAtPosition(row, column);
    if (!item || !item->widget()) return {};
    if (auto* label = qobject_cast<QLabel*>(item->widget())) return label->text();
    return {};
}

// Counts the header and the divider rows as well, so it is larger than the number of figures.
int FitReportView::gridRowCount() const {
    return grid_->rowCount();
}

// The text is made from the fit result and not read from the labels, so the grid's formatting
// plays no part in it.
void FitReportView::copyResults() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QString::fromStdString(report_.result.tableText()));
}

}  // namespace lumetrax
