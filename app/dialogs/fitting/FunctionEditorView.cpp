// The fit function editor's widgets.
#include "app/dialogs/fitting/FunctionEditorView.hpp"

#include <algorithm>
#include <cmath>

#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/dialogs/fitting/FitDialogParts.hpp"
#include "app/dialogs/fitting/ParameterTable.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

namespace {

// Builds the function editor as one scrolled form over a FunctionEditorModel. Typing goes straight
// into the model's working copy, and edits that can change whether the function may be saved then
// call refresh(), which updates the message and the save button. Buttons that change the
// parameters or the derived quantities work on the model first and then rebuild the widgets from
// it. Saving hands a finished copy to the caller's action and closes the dialog. The constructor
// fills the widgets before it connects them, so the first values do not count as edits.
constexpr int formulaHeight = 60;
constexpr int derivedNameWidth = 140;

// The formula editor's frame: a rounded rectangle (4 pt corners) stroked 1 pt wide in the
// secondary colour at 30 % opacity.
class FramedTextEdit final : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    // The base class paints first so that the frame lies on top of the text area. The painter
    // opens on the viewport because that is the widget a scroll area's paint event belongs to.
    void paintEvent(QPaintEvent* event) override {
        QPlainTextEdit::paintEvent(event);
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        QColor stroke = palette().color(QPalette::PlaceholderText);
        stroke.setAlphaF(0.3);
        painter.setPen(QPen(stroke, 1));
        // A 1 wide pen is centred on its path, so the path is moved in by half a unit to keep the
        // whole stroke visible. In a viewport 200 wide the left edge runs at 0.5 and covers 0 to
        // 1, and the right edge at 199.5 covers 199 to 200.
        painter.drawRoundedRect(QRectF(viewport()->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
};

// Falls back to a text sign when the icon theme has no "list-remove", so the button is never
// blank.
QToolButton* minusButton(QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(QIcon::fromTheme(QStringLiteral("list-remove")));
    if (button->icon().isNull()) button->setText(QStringLiteral("\u2296"));
    return button;
}

}  // namespace

// The base class is initialised before model_, so the title comes from a temporary model made from
// a copy of the function. The function itself is moved only afterwards, into model_; moving it in
// the first step would leave the editor with an emptied one.
FunctionEditorView::FunctionEditorView(AppState& state, CustomFitFunction original, SaveAction onSave, QWidget* parent)
    : DialogFrame(state, QSize(sheetWidth, sheetHeight), FunctionEditorModel(original).titleKey(), parent),
      model_(std::move(original)),
      onSave_(std::move(onSave)) {
    setObjectName(QStringLiteral("functionEditor"));
    // A reference to the working copy, used here only to fill the widgets. The handlers below
    // reach the function through model_ instead, since this name ends with the constructor.
    const CustomFitFunction& f = model_.function();

    QFormLayout* form = nullptr;
    QFrame* panel = groupedForm(form, this);
    // The form keeps its natural height at the top of the scrolled area.
    QScrollArea* scroll = FitDialogParts::topAlignedScroll(this, panel);
    content()->addWidget(scroll, 1);

    nameField_ = new QLineEdit(QString::fromStdString(f.name), panel);
    nameField_->setObjectName(QStringLiteral("functionName"));
    form->addRow(text(QStringLiteral("Function name")), nameField_);

    categoryPicker_ = new QComboBox(panel);
    categoryPicker_->setObjectName(QStringLiteral("categoryPicker"));
    buildCategoryPicker();
    form->addRow(text(QStringLiteral("Category")), categoryPicker_);

    auto* formulaBlock = new QWidget(panel);
    auto* formulaColumn = new QVBoxLayout(formulaBlock);
    formulaColumn->setContentsMargins(0, 0, 0, 0);
    formulaColumn->setSpacing(4);
    auto* yEquals = new QLabel(QStringLiteral("y ="), formulaBlock);
    yEquals->setFont(FitDialogParts::monospaced(font()));
    formulaColumn->addWidget(yEquals);
    formulaEditor_ = new FramedTextEdit(formulaBlock);
    formulaEditor_->setObjectName(QStringLiteral("formulaEditor"));
    formulaEditor_->setFont(FitDialogParts::monospaced(font()));
    formulaEditor_->setFixedHeight(formulaHeight);
    formulaEditor_->setFrameShape(QFrame::NoFrame);
    formulaEditor_->setPlainText(QString::fromStdString(f.formula));
    formulaColumn->addWidget(formulaEditor_);
    formulaColumn->addWidget(
        caption(text(QStringLiteral(
                    "The independent variable is x. Functions: exp, ln, log, sqrt, abs, sin, cos, tan, erf, erfc, "
                    "gamma, if(c,a,b), pow, min, max… Constants: pi, e, R, F, kB, NA, qe, h, c (a parameter with "
                    "the same name takes precedence).")),
                formulaBlock));
    form->addRow(formulaBlock);

    form->addRow(headline(text(QStringLiteral("Parameters")), panel));
    parameterTable_ = new ParameterTable(state, true, panel);
    parameterTable_->setParameters(f.parameters);
    form->addRow(parameterTable_);
    auto* parameterButtons = new QHBoxLayout;
    detectButton_ = new QPushButton(text(QStringLiteral("Detect Parameters from Formula")), panel);
    detectButton_->setObjectName(QStringLiteral("detectParameters"));
    // Push buttons in a dialog are auto-default, so Enter in a text field could press this one.
    // Turning that off here, and on the other buttons inside the form, stops Enter from changing
    // the lists.
    detectButton_->setAutoDefault(false);
    addParameterButton_ = new QPushButton(text(QStringLiteral("Add Parameter")), panel);
    addParameterButton_->setObjectName(QStringLiteral("addParameter"));
    addParameterButton_->setAutoDefault(false);
    parameterButtons->addWidget(detectButton_);
    parameterButtons->addWidget(addParameterButton_);
    parameterButtons->addStretch(1);
    form->addRow(parameterButtons);

    form->addRow(headline(text(QStringLiteral("Derived quantities (reported after the fit)")), panel));
    auto* derivedBlock = new QWidget(panel);
    derivedList_ = new QVBoxLayout(derivedBlock);
    derivedList_->setContentsMargins(0, 0, 0, 0);
    form->addRow(derivedBlock);
    addDerivedButton_ = new QPushButton(text(QStringLiteral("Add Derived Quantity")), panel);
    addDerivedButton_->setObjectName(QStringLiteral("addDerived"));
    addDerivedButton_->setAutoDefault(false);
    auto* derivedButtons = new QHBoxLayout;
    derivedButtons->addWidget(addDerivedButton_);
    derivedButtons->addStretch(1);
    form->addRow(derivedButtons);
    // Needs derivedList_, whose parent widget becomes the parent of each row.
    rebuildDerivedRows();

    notesField_ = new QPlainTextEdit(panel);
    notesField_->setObjectName(QStringLiteral("notesField"));
    notesField_->setPlainText(QString::fromStdString(f.notes));
    notesField_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    form->addRow(text(QStringLiteral("Notes")), notesField_);
    fitNotesHeight();

    addValidationRow(form);

    setCancelButton(QStringLiteral("Cancel"));
    // The confirm button has to exist before the first refresh(), which uses it without a null
    // check.
    QPushButton* saveButton = setConfirmButton(QStringLiteral("Save to My Functions"));

    connect(nameField_, &QLineEdit::textEdited, this, [this](const QString& name) {
        model_.function().name = name.toStdString();
        refresh();
    });
    connect(categoryPicker_, &QComboBox::activated, this, [this](int index) {
        model_.function().category = categoryPicker_->itemData(index).toString().toStdString();
        refresh();
    });
    // textChanged also fires when code sets the text, unlike textEdited on the line edits. That is
    // why the formula and the notes are filled before their signals are connected.
    connect(formulaEditor_, &QPlainTextEdit::textChanged, this, [this] {
        model_.function().formula = formulaEditor_->toPlainText().toStdString();
        refresh();
    });
    // The table works on its own list of parameters. An edit there copies the whole list back to
    // the model, while the buttons below change the model and push the list into the table.
    connect(parameterTable_, &ParameterTable::parametersEdited, this, [this] {
        model_.function().parameters = parameterTable_->parameters();
        refresh();
    });
    connect(detectButton_, &QPushButton::clicked, this, &FunctionEditorView::detect);
    connect(addParameterButton_, &QPushButton::clicked, this, [this] {
        model_.addParameter();
        parameterTable_->setParameters(model_.function().parameters);
        refresh();
    });
    connect(addDerivedButton_, &QPushButton::clicked, this, [this] {
        model_.addDerived();
        rebuildDerivedRows();
    });
    connect(notesField_, &QPlainTextEdit::textChanged, this, [this] {
        model_.function().notes = notesField_->toPlainText().toStdString();
        fitNotesHeight();
    });
    connect(saveButton, &QPushButton::clicked, this, &FunctionEditorView::save);
    refresh();
}

// Each item shows a label but carries the untranslated category as its data. The model stores that
// data, so the saved category does not depend on the interface language. categoryOptions()
// includes the function's own category, so the lookup at the end finds it.
void FunctionEditorView::buildCategoryPicker() {
    categoryPicker_->clear();
    const auto builtIn = CustomFitFunction::categories();
    for (const std::string& category : model_.categoryOptions()) {
        const QString name = QString::fromStdString(category);
        const bool known = std::find(builtIn.begin(), builtIn.end(), category) != builtIn.end();
        // The built-in categories show translated; a category of the user's own as it is.
        categoryPicker_->addItem(known ? text(name) : name, name);
    }
    categoryPicker_->setCurrentIndex(categoryPicker_->findData(QString::fromStdString(model_.function().category)));
}

void FunctionEditorView::detect() {
    model_.detect();
    parameterTable_->setParameters(model_.function().parameters);
    refresh();
}

// Throws away all rows and makes new ones from the model, because each row's handlers hold its
// position in the list. With rows 0, 1 and 2, removing row 1 turns the old row 2 into row 1, and
// its old handlers would point past the end.
void FunctionEditorView::rebuildDerivedRows() {
    for (DerivedRow& row : derivedRows_) {
        row.row->hide();
        derivedList_->removeWidget(row.row);
        // This can run from a click on the row's own remove button, so deleting the row at once
        // would destroy the sender during its signal. Hiding it and taking it out of the layout
        // makes it vanish now, and the deletion waits for the event loop.
        row.row->deleteLater();
    }
    derivedRows_.clear();

    const std::vector<DerivedQuantity>& derived = model_.function().derived;
    for (std::size_t i = 0; i < derived.size(); ++i) {
        auto* row = new QWidget(derivedList_->parentWidget());
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* name = new QLineEdit(QString::fromStdString(derived[i].name), row);
        name->setPlaceholderText(text(QStringLiteral("Name")));
        name->setFixedWidth(derivedNameWidth);
        auto* expression = new QLineEdit(QString::fromStdString(derived[i].expression), row);
        expression->setPlaceholderText(text(QStringLiteral("Expression of the parameters")));
        expression->setFont(FitDialogParts::monospaced(font()));
        QToolButton* remove = minusButton(row);
        line->addWidget(name);
        line->addWidget(expression, 1);
        line->addWidget(remove);
        derivedList_->addWidget(row);
        // Shown at once, not at the next turn of the event loop, so that the sheet never lacks a row.
        row->show();
        derivedRows_.push_back({row, name, expression, remove});

        // The handlers capture the position, not a reference to the entry: adding a derived
        // quantity can move the vector's storage and leave a reference dangling.
        connect(name, &QLineEdit::textEdited, this,
                [this, i](const QString& t) { model_.function().derived[i].name = t.toStdString(); });
        connect(expression, &QLineEdit::textEdited, this,
                [this, i](const QString& t) { model_.function().derived[i].expression = t.toStdString(); });
        connect(remove, &QToolButton::clicked, this, [this, i] {
            model_.removeDerived(i);
            rebuildDerivedRows();
        });
    }
}

// Lets the notes field grow with its text from one to three lines, after which it scrolls.
void FunctionEditorView::fitNotesHeight() {
    // The plain-text layout measures the document in lines, wrapped lines included.
    const int documentLines =
        static_cast<int>(std::ceil(notesField_->document()->documentLayout()->documentSize().height()));
    // An empty document still gets one line, and a document of 5 lines gets 3.
    const int lines = std::clamp(documentLines, 1, 3);
    const QFontMetrics metrics(notesField_->font());
    const QMargins inner = notesField_->contentsMargins();
    // The document margin counts twice, for top and bottom. The fixed height covers the whole
    // widget, so the widget's own margins are added too.
    const int margins = static_cast<int>(2 * notesField_->document()->documentMargin()) + inner.top() + inner.bottom();
    // The bar is switched off while everything fits, so that a small rounding difference in the
    // height cannot bring it up.
    notesField_->setVerticalScrollBarPolicy(documentLines > 3 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    notesField_->setFixedHeight(lines * metrics.lineSpacing() + margins + 2);
}
// Has to run after each edit that may affect validity, since nothing else updates the message or
// the button. The button follows canSave() and not the message alone, because a blank name also
// prevents saving.
void FunctionEditorView::refresh() {
    const auto message = model_.validationMessage();
    setValidationMessage(message ? text(QString::fromStdString(*message)) : QString());
    confirmButton()->setEnabled(model_.canSave());
}

void FunctionEditorView::save() {
    // Repeats the button's own test, so an unusable function is not handed on even if save() is
    // reached in another way.
    if (!model_.canSave()) return;
    const CustomFitFunction saved = model_.savedFunction();
    // The save action may open a message about the library file over the dialog below; this
    // sheet closes either way.
    if (onSave_) onSave_(saved);
    accept();
}

// Gives null for a negative index or one past the last row. The pointer is good only until the
// next rebuildDerivedRows(), which replaces all the rows; the two functions below behave the same
// way.
QLineEdit* FunctionEditorView::derivedNameField(int i) const {
    return i >= 0 && i < static_cast<int>(derivedRows_.size()) ? derivedRows_[static_cast<std::size_t>(i)].name
                                                               : nullptr;
}
QLineEdit* FunctionEditorView::derivedExpressionField(int i) const {
    return i >= 0 && i < static_cast<int>(derivedRows_.size()) ? derivedRows_[static_cast<std::size_t>(i)].expression
                                                               : nullptr;
}
QToolButton* FunctionEditorView::derivedRemoveButton(int i) const {
    return i >= 0 && i < static_cast<int>(derivedRows_.size()) ? derivedRows_[static_cast<std::size_t>(i)].remove
                                                               : nullptr;
}

}  // namespace lumetrax
