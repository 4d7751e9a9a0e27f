// The parts the fit dialogs share.
#include "app/dialogs/fitting/FitDialogParts.hpp"

#include <QFontDatabase>
#include <QFormLayout>
#include <QFrame>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/dialogs/analysis/SheetFrame.hpp"

namespace lumetrax::FitDialogParts {

void addScrolling(SheetFrame& dialog, QFrame* panel, QFormLayout* form) {
    // Without it the form would spread its rows apart over the spare height.
    form->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto* scroller = new QScrollArea(&dialog);
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    // The frame has a fixed width: the rows narrow to it and only a long model scrolls, downwards.
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setWidget(panel);
    dialog.content()->addWidget(scroller, 1);
}

QScrollArea* topAlignedScroll(QWidget* parent, QFrame* panel) {
    auto* scrolled = new QWidget(parent);
    auto* scrolledColumn = new QVBoxLayout(scrolled);
    scrolledColumn->setContentsMargins(0, 0, 0, 0);
    scrolledColumn->addWidget(panel);
    scrolledColumn->addStretch(1);
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(scrolled);
    return scroll;
}

QFont monospaced(const QFont& body) {
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(body.pointSizeF());
    return mono;
}

}  // namespace lumetrax::FitDialogParts
