// FitDialogParts: what the fit dialogs build alike: the grouped form of the global-fit and
// surface-fit dialogs whose rows depend on the model (one row per parameter), placed in a scroll
// area so that a long model scrolls inside the dialog's fixed frame while a short one keeps its rows
// at their natural height; the scroll area of the nonlinear fit and function editor forms; and the
// monospaced font of formulas, parameter names and expression fields.
#pragma once

#include <QFont>

class QFormLayout;
class QFrame;
class QScrollArea;
class QWidget;

namespace lumetrax {

class SheetFrame;

namespace FitDialogParts {

// Adds the form panel made by SheetFrame::groupedForm, once all its rows are there, to the
// dialog's column in a scroll area that takes the room left above the buttons; the room below the
// last row stays empty.
void addScrolling(SheetFrame& dialog, QFrame* panel, QFormLayout* form);

// A scroll area, owned by `parent`, showing the panel at its natural height at the top; the room
// below the panel stays empty.
QScrollArea* topAlignedScroll(QWidget* parent, QFrame* panel);

// The system's fixed-pitch font at the size of `body`.
QFont monospaced(const QFont& body);

}  // namespace FitDialogParts

}  // namespace lumetrax
