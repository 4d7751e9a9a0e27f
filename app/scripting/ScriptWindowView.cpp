// The script window's content: layout, the engine's set-up and callbacks, runs and run requests,
// the examples, Open… and Save…, the API Reference popup and the batched output pane.
#include "app/scripting/ScriptWindowView.hpp"

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QSplitter>
#include <QStringDecoder>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/libraries/UserFiles.hpp"
#include "app/localization/L10n.hpp"
#include "app/scripting/CodeEditor.hpp"
#include "app/scripting/ScriptEngine.hpp"
#include "app/scripting/ScriptReference.hpp"
#include "app/shell/SymbolImage.hpp"
#include "app/state/AppState.hpp"
#include "core/model/AtomicFile.hpp"

namespace lumetrax {

namespace {

constexpr int windowMinimumWidth = 640;
constexpr int windowMinimumHeight = 480;
constexpr int editorMinimumHeight = 220;
constexpr int outputMinimumHeight = 120;
constexpr int referenceWidth = 720;
constexpr int referenceHeight = 560;

std::filesystem::path localPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QToolButton* toolButton(QWidget* parent, const char* objectName) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setAutoRaise(true);  // borderless
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return button;
}

QFont monospaced(double points) {
    return CodeEditor::monospacedFont(points);
}

QFont captionFont(const QWidget* widget) {
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    return font;
}

QString fileFilters(Lang lang) {
    return L10n::text(QStringLiteral("JavaScript"), lang) + QStringLiteral(" (*.js);;") +
           L10n::text(QStringLiteral("Plain Text"), lang) + QStringLiteral(" (*.txt)");
}

// The API Reference popup: the card, selectable, in a scrolling monospaced view. Clicking
// outside closes it, as a popover does.
class ReferencePopup : public QFrame {
public:
    explicit ReferencePopup(QWidget* parent) : QFrame(parent, Qt::Popup) {
        setObjectName(QStringLiteral("apiReference"));
        setFrameShape(QFrame::StyledPanel);
        setFixedSize(referenceWidth, referenceHeight);
        // The click on the API Reference button that closes the popup must not open it again.
        setAttribute(Qt::WA_NoMouseReplay);
        auto* text = new QPlainTextEdit(this);
        text->setObjectName(QStringLiteral("apiReferenceText"));
        text->setReadOnly(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        text->setFrameShape(QFrame::NoFrame);
        text->setFont(monospaced(11));
        text->setLineWrapMode(QPlainTextEdit::NoWrap);  // the card's columns stay aligned
        text->document()->setDocumentMargin(14);
        text->setPlainText(ScriptReference::text());
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(text);
    }
};

}  // namespace

ScriptWindowView::FilePanels ScriptWindowView::standardPanels() {
    FilePanels panels;
    panels.chooseScript = [](QWidget* parent, const QString& folder) -> std::optional<QString> {
        QFileDialog dialog(parent);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDirectory(folder);
        dialog.setNameFilter(fileFilters(Lang::english));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        return dialog.selectedFiles().front();
    };
    panels.chooseDestination = [](QWidget* parent, const QString& folder,
                                  const QString& proposedName) -> std::optional<QString> {
        QFileDialog dialog(parent);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDirectory(folder);
        dialog.setNameFilter(fileFilters(Lang::english));
        dialog.setDefaultSuffix(QStringLiteral("js"));
        dialog.selectFile(proposedName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        return dialog.selectedFiles().front();
    };
    return panels;
}

QString ScriptWindowView::scriptsFolder() {
    return UserFiles::folder() + QStringLiteral("/Scripts");
}

ScriptWindowView::ScriptWindowView(AppState& state, QWidget* parent)
    : QWidget(parent),
      state_(state),
      startingEngine_(std::make_unique<ScriptEngine>(&state, ScriptEngine::SetUp::started)),
      panels_(standardPanels()) {
    setObjectName(QStringLiteral("scriptWindowView"));
    setMinimumSize(windowMinimumWidth, windowMinimumHeight);

    // Tool bar row.
    auto* toolBar = new QWidget(this);
    toolBar->setObjectName(QStringLiteral("scriptToolBar"));
    auto* row = new QHBoxLayout(toolBar);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(10);

    runAction_ = new QAction(SymbolImage::icon(QStringLiteral("play.fill")), QString(), this);
    runAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    runAction_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(runAction_, &QAction::triggered, this, &ScriptWindowView::run);
    addAction(runAction_);
    runButton_ = toolButton(toolBar, "run");
    runButton_->setDefaultAction(runAction_);
    row->addWidget(runButton_);

    stopAction_ = new QAction(SymbolImage::icon(QStringLiteral("stop.fill")), QString(), this);
    stopAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Period));
    stopAction_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(stopAction_, &QAction::triggered, this, &ScriptWindowView::stop);
    addAction(stopAction_);
    stopButton_ = toolButton(toolBar, "stop");
    stopButton_->setDefaultAction(stopAction_);
    row->addWidget(stopButton_);

    busy_ = new QProgressBar(toolBar);
    busy_->setObjectName(QStringLiteral("busy"));
    busy_->setRange(0, 0);  // indeterminate
    busy_->setTextVisible(false);
    busy_->setFixedSize(48, 10);
    row->addWidget(busy_);

    auto* divider = new QFrame(toolBar);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Sunken);
    divider->setFixedHeight(18);
    row->addWidget(divider);

    examplesButton_ = toolButton(toolBar, "examples");
    examplesButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    examplesButton_->setPopupMode(QToolButton::InstantPopup);
    examplesMenu_ = new QMenu(examplesButton_);
    examplesMenu_->setObjectName(QStringLiteral("examplesMenu"));
    for (const ScriptEngine::Example& example : ScriptEngine::examples()) {
        QAction* item = examplesMenu_->addAction(QString());
        item->setData(example.id);
        const QString code = example.code;
        connect(item, &QAction::triggered, this, [this, code] { state_.setScriptText(code); });
    }
    examplesButton_->setMenu(examplesMenu_);
    row->addWidget(examplesButton_);

    openButton_ = toolButton(toolBar, "open");
    openButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(openButton_, &QToolButton::clicked, this, &ScriptWindowView::open);
    row->addWidget(openButton_);
    saveButton_ = toolButton(toolBar, "save");
    saveButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(saveButton_, &QToolButton::clicked, this, &ScriptWindowView::save);
    row->addWidget(saveButton_);

    row->addStretch(1);
    referenceButton_ = toolButton(toolBar, "apiReferenceButton");
    referenceButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(referenceButton_, &QToolButton::clicked, this, &ScriptWindowView::toggleReference);
    row->addWidget(referenceButton_);

    editor_ = new CodeEditor;
    editor_->setText(state_.scriptText());
    connect(editor_, &CodeEditor::edited, this, [this](const QString& text) { state_.setScriptText(text); });
    connect(&state_, &AppState::scriptTextChanged, this, [this] { editor_->setText(state_.scriptText()); });

    auto* editorPane = new QWidget;
    editorPane->setMinimumHeight(editorMinimumHeight);
    auto* editorLayout = new QVBoxLayout(editorPane);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    editorLayout->setSpacing(0);
    editorLayout->addWidget(toolBar);
    editorLayout->addWidget(editor_, 1);

    // Output pane.
    auto* outputPane = new QWidget;
    outputPane->setMinimumHeight(outputMinimumHeight);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(8, 4, 8, 4);
    outputLabel_ = new QLabel;
    outputLabel_->setFont(captionFont(this));
    outputLabel_->setForegroundRole(QPalette::PlaceholderText);  // the secondary text colour
    header->addWidget(outputLabel_);
    header->addStretch(1);
    clearButton_ = new QToolButton;
    clearButton_->setObjectName(QStringLiteral("clear"));
    clearButton_->setAutoRaise(true);
    clearButton_->setFont(captionFont(this));
    connect(clearButton_, &QToolButton::clicked, this, [this] {
        state_.setScriptOutput(QString());
        flushOutput();
    });
    header->addWidget(clearButton_);

    output_ = new QPlainTextEdit;
    output_->setObjectName(QStringLiteral("output"));
    output_->setReadOnly(true);
    output_->setUndoRedoEnabled(false);
    output_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    output_->setFont(monospaced(12));
    output_->document()->setDocumentMargin(8);
    output_->setBackgroundRole(QPalette::Base);
    output_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* outputLayout = new QVBoxLayout(outputPane);
    outputLayout->setContentsMargins(0, 0, 0, 0);
    outputLayout->setSpacing(0);
    outputLayout->addLayout(header);
    outputLayout->addWidget(output_, 1);

    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setChildrenCollapsible(false);
    splitter_->addWidget(editorPane);
    splitter_->addWidget(outputPane);
    splitter_->setStretchFactor(0, 3);
    splitter_->setStretchFactor(1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter_);

    outputTimer_.setSingleShot(true);
    connect(&outputTimer_, &QTimer::timeout, this, &ScriptWindowView::flushOutput);
    connect(&state_, &AppState::scriptOutputChanged, this, &ScriptWindowView::outputChanged);
    flushOutput();

    connect(&state_, &AppState::scriptRunRequestChanged, this, &ScriptWindowView::runRequested);
    connect(&state_, &AppState::languageChanged, this, &ScriptWindowView::retitle);
    retitle();
    setRunning(false);
    // Typing in a window just opened goes into the script: the editor takes the focus once the
    // window is active.
    editor_->setFocus();
}

ScriptWindowView::~ScriptWindowView() {
    // A running script meets "Stopped" at its next native call, and the engine's watchdog ends
    // one that calls none; nothing more is reported to a view that is gone.
    if (engine_) engine_->setCancelled(true);
    engine_.reset();
    startingEngine_.reset();
}

void ScriptWindowView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    setUpEngine();
}

void ScriptWindowView::setUpEngine() {
    if (engine_) return;
    // The window waits for its engine when first shown, as before, but only for what is left of
    // the set-up.
    engine_ = startingEngine_ ? std::move(startingEngine_) : std::make_unique<ScriptEngine>(&state_);
    engine_->waitForSetUp();
    engine_->setOnOutput([this](const QString& text) { appendOutput(text + QLatin1Char('\n')); });
    engine_->setOnFinish([this](const std::optional<QString>& message) {
        setRunning(false);
        if (message) {
            appendOutput(QStringLiteral("\u26A0\uFE0E ") + *message + QLatin1Char('\n'));
        } else {
            appendOutput(QStringLiteral("\u2014 ") +
                         L10n::text(QStringLiteral("done"), state_.language().resolved()) + QLatin1Char('\n'));
        }
    });
    // A run asked for before the window was shown starts once it is on screen.
    if (state_.scriptRunRequest() != state_.scriptRunHandled())
        QMetaObject::invokeMethod(this, &ScriptWindowView::run, Qt::QueuedConnection);
}

void ScriptWindowView::runRequested() {
    // Before the engine exists the set-up takes the request.
    if (!engine_) return;
    if (state_.scriptRunRequest() != state_.scriptRunHandled()) run();
}

void ScriptWindowView::run() {
    if (state_.scriptRunRequest() != state_.scriptRunHandled()) state_.setScriptRunHandled(state_.scriptRunRequest());
    if (!engine_ || engine_->isRunning()) return;
    setRunning(true);
    engine_->run(state_.scriptText());
}

void ScriptWindowView::stop() {
    if (engine_) engine_->setCancelled(true);
}

void ScriptWindowView::setRunning(bool value) {
    running_ = value;
    runAction_->setEnabled(!value);
    stopAction_->setEnabled(value);
    busy_->setVisible(value);
}

void ScriptWindowView::open() {
    if (!panels_.chooseScript) return;
    const std::optional<QString> chosen = panels_.chooseScript(this, scriptsFolder());
    if (!chosen) return;
    std::string bytes;
    try {
        bytes = AtomicFile::read(localPath(*chosen));
    } catch (const FileError&) {
        return;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (decoder.hasError()) return;
    state_.setScriptText(text);
}

void ScriptWindowView::save() {
    const QString folder = scriptsFolder();
    QDir().mkpath(folder);
    if (!panels_.chooseDestination) return;
    const std::optional<QString> chosen = panels_.chooseDestination(this, folder, QStringLiteral("script.js"));
    if (!chosen) return;
    const QByteArray bytes = state_.scriptText().toUtf8();
    try {
        AtomicFile::write(localPath(*chosen),
                          std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const FileError& error) {
        // The text stays in the editor; the user learns that the file does not hold it.
        const Lang lang = state_.language().resolved();
        auto* box = new QMessageBox(QMessageBox::Warning, L10n::text(QStringLiteral("Save failed."), lang),
                                    L10n::text(QStringLiteral("Save failed."), lang), QMessageBox::Ok, this);
        box->setObjectName(QStringLiteral("saveFailed"));
        box->setInformativeText(QStringLiteral("“") + QDir::toNativeSeparators(*chosen) + QStringLiteral("”\n") +
                                QString::fromStdString(error.what()));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }
}

QFrame* ScriptWindowView::referencePopup() const {
    return reference_ && reference_->isVisible() ? reference_ : nullptr;
}

void ScriptWindowView::toggleReference() {
    if (referencePopup()) {
        reference_->hide();
        return;
    }
    if (!reference_) reference_ = new ReferencePopup(this);
    // Hangs from the button's bottom edge, kept on the button's screen.
    QPoint at = referenceButton_->mapToGlobal(
        QPoint(referenceButton_->width() / 2 - referenceWidth / 2, referenceButton_->height()));
    if (const QScreen* screen = referenceButton_->screen()) {
        const QRect area = screen->availableGeometry();
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - referenceWidth)));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - referenceHeight)));
    }
    reference_->move(at);
    reference_->show();
}

void ScriptWindowView::appendOutput(const QString& text) {
    appendingOutput_ = true;
    state_.appendScriptOutput(text);
    appendingOutput_ = false;
}

void ScriptWindowView::outputChanged() {
    if (!appendingOutput_) outputReplaced_ = true;
    reportOutputBacklog();
    if (!outputTimer_.isActive()) outputTimer_.start(outputBatchInterval);
}

void ScriptWindowView::reportOutputBacklog() {
    // A printing script waits while the pane is far behind (what a replaced output still has to
    // show is not its doing).
    if (!engine_) return;
    const qsizetype behind = outputReplaced_ ? 0 : state_.scriptOutput().size() - shownLength_;
    engine_->setOutputBacklog(static_cast<std::size_t>(std::max<qsizetype>(behind, 0)));
}

void ScriptWindowView::flushOutput() {
    outputTimer_.stop();
    const QString& output = state_.scriptOutput();
    QScrollBar* bar = output_->verticalScrollBar();
    if (outputReplaced_ || output.size() < shownLength_) {
        // A replaced output is shown again from its start in the same bounded pieces as appended
        // text: a script run right after the pane was cleared has printed a great deal by the time
        // the pane catches up, and laying it all out at once held the window for tens of ms.
        // Clearing a long pane is itself a piece of work: the new text follows in the next turn.
        output_->document()->clear();
        shownLength_ = 0;
        outputReplaced_ = false;
        if (!output.isEmpty()) outputTimer_.start(0);
        reportOutputBacklog();
        return;
    }
    // Only the new text is looked at: comparing or copying what is shown would cost the whole
    // output every turn, and a script printing without pause would leave the pane further behind
    // with every line.
    QStringView added = QStringView(output).mid(shownLength_);
    if (!added.isEmpty()) {
        // A bounded piece per turn, ending at a line end, so that laying out a flood of lines
        // never holds the window up; the rest follows in the next turns.
        if (added.size() > outputBatchCharacters) {
            const qsizetype cut = added.left(outputBatchCharacters).lastIndexOf(QLatin1Char('\n'));
            if (cut >= 0) added = added.left(cut + 1);
        }
        QTextCursor end(output_->document());
        end.movePosition(QTextCursor::End);
        end.insertText(added.toString());
        shownLength_ += added.size();
        if (shownLength_ < output.size()) outputTimer_.start(0);
    }
    reportOutputBacklog();
    // The newest line in view.
    bar->setValue(bar->maximum());
}

void ScriptWindowView::retitle() {
    const Lang lang = state_.language().resolved();
    const auto text = [lang](const char* key) { return L10n::text(QString::fromUtf8(key), lang); };
    runAction_->setText(text("Run"));
    stopAction_->setText(text("Stop"));
    examplesButton_->setText(text("Examples"));
    const auto& examples = ScriptEngine::examples();
    const QList<QAction*> items = examplesMenu_->actions();
    for (qsizetype i = 0; i < items.size() && i < static_cast<qsizetype>(examples.size()); ++i)
        items[i]->setText(L10n::text(examples[static_cast<std::size_t>(i)].titleKey, lang));
    openButton_->setText(text("Open…"));
    saveButton_->setText(text("Save…"));
    referenceButton_->setText(text("API Reference"));
    outputLabel_->setText(text("Output"));
    clearButton_->setText(text("Clear"));
}

}  // namespace lumetrax
