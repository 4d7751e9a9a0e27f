// The report of result tables.
#include "app/dialogs/statistics/ReportView.hpp"

#include <algorithm>

#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace lumetrax {

namespace {

// Lays out a finished report as a scrolling column of table blocks and offers its text for
// copying. The constructor keeps its own copy of the item, turns each table into a block through
// tableBlock() and puts the stack in the scroll area, with the note and buttons outside it.
// Copying goes back to the stored item rather than to the labels, so it does not depend on what is
// shown or selected on screen.
constexpr int blockSpacing = 18;
constexpr int partSpacing = 6;
constexpr int cellColumnSpacing = 14;
constexpr int cellRowSpacing = 4;

}  // namespace

ReportView::ReportView(AppState& state, ReportItem item, QWidget* parent)
    : DialogFrame(state, idealSheetSize, QString(), parent), item_(std::move(item)) {
    setObjectName(QStringLiteral("reportSheet"));
    // The base constructor gives the dialog one exact size; this opens it up again between the
    // minimum and no limit.
    makeResizable(minimumSheetSize, idealSheetSize);
    // The title is the run's, already in the interface language.
    titleLabel()->setTextFormat(Qt::PlainText);
    titleLabel()->setText(item_.title);
    setWindowTitle(item_.title);

    area_ = new QScrollArea(this);
    area_->setObjectName(QStringLiteral("tables"));
    // Lets the stack follow the width and height of the viewport; the stretch at its end then
    // takes the spare height, so short reports stay at the top with their spacing intact.
    area_->setWidgetResizable(true);
    area_->setFrameShape(QFrame::NoFrame);
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* blocks = new QWidget;
    auto* column = new QVBoxLayout(blocks);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(blockSpacing);
    for (const StatTable& table : item_.tables) column->addWidget(tableBlock(table, blocks));
    column->addStretch(1);
    // The scroll area takes ownership here; until this call the stack has no parent.
    area_->setWidget(blocks);
    content()->addWidget(area_, 1);

    QLabel* note = caption(text(QStringLiteral("The results were also written to a new worksheet.")), this);
    note->setObjectName(QStringLiteral("caption"));
    content()->addWidget(note);

    copy_ = addLeadingButton(QStringLiteral("Copy Results"));
    copy_->setObjectName(QStringLiteral("copyResults"));
    connect(copy_, &QPushButton::clicked, this, &ReportView::copyResults);
    QPushButton* done = setConfirmButton(QStringLiteral("Done"));
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
}

// Grid row 0 holds the header, row 1 the divider and the data starts at row 2. Rows may differ in
// length from each other and from the header: missing cells are simply left out.
QWidget* ReportView::tableBlock(const StatTable& table, QWidget* parent) const {
    auto* block = new QWidget(parent);
    block->setObjectName(QStringLiteral("table"));
    auto* parts = new QVBoxLayout(block);
    parts->setContentsMargins(0, 0, 0, 0);
    parts->setSpacing(partSpacing);
    QLabel* title = headline(QString::fromStdString(table.title), block);
    title->setTextFormat(Qt::PlainText);
    parts->addWidget(title);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(cellColumnSpacing);
    grid->setVerticalSpacing(cellRowSpacing);
    grid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The divider has to span the longest line: with 3 header cells and one row of 5, width
    // becomes 5.
    std::size_t width = table.header.size();
    for (const auto& row : table.rows) width = std::max(width, row.size());
    for (std::size_t c = 0; c < table.header.size(); ++c) {
        auto* cell = new QLabel(QString::fromStdString(table.header[c]), block);
        cell->setTextFormat(Qt::PlainText);
        QFont bold = cell->font();
        bold.setBold(true);
        cell->setFont(bold);
        grid->addWidget(cell, 0, int(c));
    }
    auto* divider = new QFrame(block);
    divider->setObjectName(QStringLiteral("divider"));
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    // A table without header and rows has width 0, and the lower bound of 1 keeps the column span
    // valid.
    grid->addWidget(divider, 1, 0, 1, int(std::max<std::size_t>(width, 1)));
    // The system's fixed-pitch font at body size; platforms that name none get fontconfig's.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // QFontInfo describes the font actually matched, while QFont only tells what was asked for, so
    // this catches a substitute that is not fixed-pitch.
    if (!QFontInfo(mono).fixedPitch()) {
        mono.setFamilies({QStringLiteral("monospace")});
        mono.setStyleHint(QFont::Monospace);
    }
    // The system's fixed font brings its own size, so the block's size is set last, for either
    // choice of font.
    mono.setPointSizeF(block->font().pointSizeF());
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        for (std::size_t c = 0; c < table.rows[r].size(); ++c) {
            auto* cell = new QLabel(QString::fromStdString(table.rows[r][c]), block);
            cell->setObjectName(QStringLiteral("cell"));
            cell->setFont(mono);
            cell->setTextFormat(Qt::PlainText);
            cell->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            grid->addWidget(cell, int(r) + 2, int(c));
        }
    }
    parts->addLayout(grid);

    for (const std::string& line : table.notes) {
        QLabel* note = caption(QString::fromStdString(line), block);
        note->setObjectName(QStringLiteral("note"));
        note->setTextFormat(Qt::PlainText);
        parts->addWidget(note);
    }
    return block;
}

// Two tables with the texts "A" and "B" give "A", an empty line and "B"; no tables give an empty
// text.
QString ReportView::copyText(const std::vector<StatTable>& tables) {
    QStringList texts;
    for (const StatTable& table : tables) texts << QString::fromStdString(table.text());
    return texts.join(QStringLiteral("\n\n"));
}

void ReportView::copyResults() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(copyText(item_.tables));
}

}  // namespace lumetrax
