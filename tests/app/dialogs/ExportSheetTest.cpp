// The export sheet as the user meets it: chosen from the File menu, presented for showExport,
// driven with the mouse and keyboard. The resolution row, the size fields in the user's number
// format, edits that Cancel keeps and Undo takes back, a selected layout, the export 0.3 s after
// the sheet has gone, and a page too large for a bitmap, end to end through the state's export.
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "SheetFixture.hpp"
#include "app/dialogs/analysis/ExportView.hpp"
#include "app/state/ScriptedPrompter.hpp"
#include "core/model/CFormat.hpp"
#include "support/QtTestMain.hpp"

namespace export_sheet_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// Finds a child by type and object name, so the names used below are a contract with ExportView. A
// missing or renamed child gives nullptr, which most callers use without a check.
template <class W>
W* part(QWidget* sheet, const char* name) {
    return sheet->findChild<W*>(QString::fromLatin1(name));
}

// QVERIFY returns from this helper alone: a missing or hidden button marks the test as failed, but
// the calling test goes on to its next line.
void click(QAbstractButton* button) {
    QVERIFY(button);
    QVERIFY(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
}

struct PageDocument {
    Graph graph = [] {
        Graph g = defaultNewGraph("Spectrum");
        // A fraction on purpose, so that the width field has to show a decimal separator.
        g.widthCM = 12.5;
        g.heightCM = 9;
        return g;
    }();
    FigureLayout layout = makeGridLayout("Figure1", 1, 1, {std::nullopt});
    // One graph and one layout, copied with their ids, so doc.graph.id and doc.layout.id select
    // them in the state.
    Project project() const {
        Project p = PlotDocument().project();
        p.graphs = {graph};
        p.layouts = std::vector<FigureLayout>{layout};
        return p;
    }
};

// The value as this locale writes it: "12.5" here, "12,5" under a decimal-comma locale.
QString localeText(double value) {
    // Up to ten significant digits without trailing zeros: 9 stays "9" and 10.25 keeps both
    // decimals. Very large values come out with an exponent, which lets 1e300 be typed into a
    // field.
    return QLocale().toString(value, 'g', 10);
}

// Takes the user's way through the menu and waits, as the sheet need not be there when choose
// returns. Any wait that times out gives nullptr, so callers check the result before using it.
ExportView* openSheet(SheetFixture& fx) {
    fx.choose({"File", "Export Graph…"});
    if (!QTest::qWaitFor([&] { return fx.sheet<ExportView>() != nullptr; })) return nullptr;
    ExportView* sheet = fx.sheet<ExportView>();
    if (!QTest::qWaitForWindowExposed(sheet)) return nullptr;
    // A widget gets keyboard focus only in the active window, and typeInto depends on focus, so
    // the sheet is handed out once it is active.
    sheet->activateWindow();
    if (!QTest::qWaitForWindowActive(sheet)) return nullptr;
    return sheet;
}

// Types the text into the field in place of what it shows, then moves the focus on, which
// commits it.
void typeInto(QLineEdit* field, const QString& text) {
    field->setFocus();
    // With everything selected, the first key typed replaces the old text.
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Tab);
    // If Tab had not moved the focus, the text would not be committed and later size checks would
    // fail for an unclear reason.
    QVERIFY(!field->hasFocus());
}

}  // namespace

class ExportSheetTest : public QObject {
    Q_OBJECT

    UserFolderFixture folder;

private slots:
    void initTestCase() { folder.setUpProgram("ExportSheetTest"); }
    void init() { folder.setUpTest(); }

    // Checks the defaults and fixes the picker order that later tests rely on by index: 0 PDF, 1
    // SVG, 2 PNG, 3 TIFF.
    void aFreshPresentation() {
        PageDocument doc;
        SheetFixture fx(doc.project(), sidebar::Graph{doc.graph.id});
        ExportView* sheet = openSheet(fx);
        QVERIFY(sheet);
        QCOMPARE(sheet->size(), QSize(460, 380));
        QVERIFY(sheet->isModal());
        QCOMPARE(part<QLabel>(sheet, "sheetTitle")->text(), QStringLiteral("Export Graph"));
        auto* formats = part<QComboBox>(sheet, "formatPicker");
        auto* dpis = part<QComboBox>(sheet, "dpiPicker");
        QCOMPARE(formats->currentText(), QStringLiteral("PDF (vector)"));
        QCOMPARE(formats->itemText(1), QStringLiteral("SVG (vector, editable)"));
        QVERIFY(!dpis->isVisible());
        QVERIFY(!part<QLabel>(sheet, "layoutNote")->isVisible());
        QCOMPARE(part<QLineEdit>(sheet, "widthField")->text(), localeText(12.5));
        QCOMPARE(part<QLineEdit>(sheet, "heightField")->text(), localeText(9));
        // The checks above build their expected text from the same locale as the running program;
        // under a decimal comma this one compares with a fixed text instead.
        if (QLocale().decimalPoint() == QStringLiteral(","))
            QCOMPARE(part<QLineEdit>(sheet, "widthField")->text(), QStringLiteral("12,5"));

        pick(formats, 2);  // PNG
        QVERIFY(dpis->isVisible());
        QCOMPARE(dpis->currentText(), QStringLiteral("600 dpi"));
        // Index 2 is 1200 dpi. The choice must outlast the change to SVG, which hides the picker,
        // and be shown again for TIFF.
        pick(dpis, 2);
        pick(formats, 1);  // SVG
        QVERIFY(!dpis->isVisible());
        pick(formats, 3);  // TIFF
        QVERIFY(dpis->isVisible());
        QCOMPARE(dpis->currentText(), QStringLiteral("1200 dpi"));
        QVERIFY(sheet->confirmButton()->isEnabled());
        QVERIFY(sheet->cancelButton()->isEnabled());
    }

    // Edits go straight to the project as each field is committed, so Cancel has nothing to
    // discard; Undo is the way back.
    void sizeEditsSurviveCancelAndUndoAsOneStep() {
        PageDocument doc;
        SheetFixture fx(doc.project(), sidebar::Graph{doc.graph.id});
        ExportView* sheet = openSheet(fx);
        QVERIFY(sheet);
        // Read after the sheet has opened, so the later comparison counts just the steps added by
        // the edits.
        const std::size_t depth = fx->history().undoStack().size();
        auto* width = part<QLineEdit>(sheet, "widthField");
        auto* height = part<QLineEdit>(sheet, "heightField");
        typeInto(width, localeText(14.5));
        QCOMPARE(fx->project().graphs[0].widthCM, 14.5);
        QVERIFY(fx->isDirty());
        // Half a second keeps the height edit in the same undo run as the width.
        fx.state.advance(0.5);
        typeInto(height, localeText(10.25));
        QCOMPARE(fx->project().graphs[0].heightCM, 10.25);
        // Text that is no finite number leaves the size and shows it again.
        for (const QString& bad : {QStringLiteral("abc"), QStringLiteral("inf"), QStringLiteral("nan")}) {
            typeInto(width, bad);
            QCOMPARE(fx->project().graphs[0].widthCM, 14.5);
            QCOMPARE(width->text(), localeText(14.5));
        }

        click(sheet->cancelButton());
        QVERIFY(!fx.presenter->currentDialog());
        QVERIFY(!fx->showExport());
        // Ends the turn before the undo stack is counted, as the model's tests do before they
        // count steps.
        endTurn();
        QCOMPARE(fx->project().graphs[0].widthCM, 14.5);
        // Two sizes written, three texts refused and one Cancel add up to a single step, and one
        // undo restores both sides.
        QCOMPARE(fx->history().undoStack().size(), depth + 1);
        fx->undo();
        QCOMPARE(fx->project().graphs[0].widthCM, 12.5);
        QCOMPARE(fx->project().graphs[0].heightCM, 9.0);
    }

    void aSelectedLayoutIsResized() {
        PageDocument doc;
        SheetFixture fx(doc.project(), sidebar::Layout{doc.layout.id});
        // Gives the sheet a graph it could fall back on, so the test shows that the selected
        // layout comes first.
        fx->setLastGraphID(doc.graph.id);
        ExportView* sheet = openSheet(fx);
        QVERIFY(sheet);
        QVERIFY(part<QLabel>(sheet, "layoutNote")->isVisible());
        QCOMPARE(part<QLineEdit>(sheet, "widthField")->text(), localeText(doc.layout.widthCM));
        typeInto(part<QLineEdit>(sheet, "widthField"), localeText(8.5));
        QCOMPARE((*fx->project().layouts)[0].widthCM, 8.5);
        QCOMPARE(fx->project().graphs[0], doc.graph);
        click(sheet->cancelButton());
    }

    // Follows one export through its whole course: commit the size, close the sheet, wait, export
    // once.
    void exportRunsOnceAfterTheSheetHasGone() {
        PageDocument doc;
        SheetFixture fx(doc.project(), sidebar::Graph{doc.graph.id});
        ExportView* sheet = openSheet(fx);
        QVERIFY(sheet);
        pick(part<QComboBox>(sheet, "formatPicker"), 2);
        // Index 0 is 300 dpi, which differs from the default 600, so the last checks prove that
        // the choice was passed on.
        pick(part<QComboBox>(sheet, "dpiPicker"), 0);
        // A size typed but not committed goes in first.
        auto* width = part<QLineEdit>(sheet, "widthField");
        // Typed by hand and not through typeInto, whose Tab would commit the text. Here the click
        // on the confirm button has to do that.
        width->setFocus();
        width->selectAll();
        QTest::keyClicks(width, localeText(16));
        QElapsedTimer clock;
        // Started before the click, so the delay is fully inside the measured time and 300 ms is a
        // valid lower bound.
        clock.start();
        click(sheet->confirmButton());
        QVERIFY(!fx.presenter->currentDialog());
        QVERIFY(!fx->showExport());
        QCOMPARE(fx->project().graphs[0].widthCM, 16.0);
        QVERIFY(fx.exports.empty());
        // Half the delay: the sheet is long closed, but the export must still be waiting.
        QTest::qWait(150);
        QVERIFY(fx.exports.empty());
        QTRY_COMPARE(fx.exports.size(), std::size_t{1});
        QVERIFY(clock.elapsed() >= 300);
        QCOMPARE(fx.exports[0].first, ExportFormat::png);
        QCOMPARE(fx.exports[0].second, 300.0);
        // Longer than the delay, so a second export queued by mistake would have run by now and be
        // counted.
        QTest::qWait(400);
        QCOMPARE(fx.exports.size(), std::size_t{1});
        QCOMPARE(fx.copies, 0);
    }

    // The keys go to the sheet itself and not to a button, so this covers its own handling of
    // Return and Escape.
    void returnExportsAndEscapeCancels() {
        PageDocument doc;
        SheetFixture fx(doc.project(), sidebar::Graph{doc.graph.id});
        ExportView* sheet = openSheet(fx);
        QVERIFY(sheet);
        QTest::keyClick(sheet, Qt::Key_Escape);
        QVERIFY(!fx.presenter->currentDialog());
        // The first sheet was cancelled, so the pointer is replaced by that of the newly opened
        // one before it is used again.
        sheet = openSheet(fx);
        QVERIFY(sheet);
        // Made afresh: PDF again.
        QCOMPARE(part<QComboBox>(sheet, "formatPicker")->currentIndex(), 0);
        QTest::keyClick(sheet, Qt::Key_Return);
        QVERIFY(!fx.presenter->currentDialog());
        QTRY_COMPARE(fx.exports.size(), std::size_t{1});
        QCOMPARE(fx.exports[0], std::make_pair(ExportFormat::pdf, 600.0));
    }

    void copyGraphCopiesAndCloses() {
        PageDocument doc;
        SheetFixture fx(doc.project(), sidebar::Graph{doc.graph.id});
        ExportView* sheet = openSheet(fx);
        QVERIFY(sheet);
        click(part<QPushButton>(sheet, "copyGraph"));
        // Checked without waiting: the copy is made during the click and not after a delay.
        QCOMPARE(fx.copies, 1);
        QVERIFY(!fx.presenter->currentDialog());
        QVERIFY(!fx->showExport());
    }

    void aHugePageFailsCleanly() {
        // The state's own export and copy, with the file chosen by the test.
        PageDocument doc;
        // With true as the last argument the state's real export and copy run in place of the
        // recorded ones, so results are read from the clipboard, the message and the disk.
        SheetFixture fx(doc.project(), sidebar::Graph{doc.graph.id}, true);
        ScriptedPrompter& prompter = scriptPrompter(*fx);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Spectrum.png"));

        // A kilometre wide: far more pixels than a bitmap may have at 300 dpi.
        ExportView* sheet = openSheet(fx);
        QVERIFY(sheet);
        // 1e5 cm / 2.54 * 600 dpi is about 23.6 million pixels across, against a limit of 32767.
        typeInto(part<QLineEdit>(sheet, "widthField"), localeText(1e5));
        QCOMPARE(fx->project().graphs[0].widthCM, 1e5);
        click(part<QPushButton>(sheet, "copyGraph"));
        const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
        QVERIFY(copied);
        // The copy does not fail as a whole: the PDF goes on the clipboard and just the PNG is
        // left out.
        QVERIFY(copied->hasFormat(QStringLiteral("application/pdf")));
        QVERIFY(!copied->data(QStringLiteral("application/pdf")).isEmpty());
        QVERIFY(!copied->hasFormat(QStringLiteral("image/png")));

        // 1e300 is finite, so the field takes it, but its pixel count fits no integer type. Both
        // widths must end in the same kind of message.
        for (const double widthCM : {1e5, 1e300}) {
            // Without this the message of the round before would satisfy the wait below at once.
            fx->setMessage(std::nullopt);
            sheet = openSheet(fx);
            QVERIFY(sheet);
            typeInto(part<QLineEdit>(sheet, "widthField"), localeText(widthCM));
            QCOMPARE(fx->project().graphs[0].widthCM, widthCM);
            pick(part<QComboBox>(sheet, "formatPicker"), 2);
            // Queued before the click, so the answer is ready when the delayed export asks where
            // to save.
            prompter.saveAnswers.push_back(QUrl::fromLocalFile(path));
            click(sheet->confirmButton());
            // The reason names the page's size and the bitmap's limit.
            QTRY_VERIFY(fx->message());
            // The size is expected through CFormat and not localeText, so the message's number
            // does not follow the user's locale. The height is still the 9 cm the graph began
            // with.
            QVERIFY2(fx->message()->startsWith(QStringLiteral("Export failed.\nThe page is ") +
                                               QString::fromStdString(CFormat::shortest(widthCM)) +
                                               QString::fromUtf8(" \u00D7 9 cm")),
                     qPrintable(*fx->message()));
            QVERIFY2(fx->message()->contains(QStringLiteral("32767 pixels")), qPrintable(*fx->message()));
            QVERIFY(!QFileInfo::exists(path));
        }

        // As PDF, a page of 1e308 cm: the size and the PDF's limit, no file, the project as it was.
        fx->setMessage(std::nullopt);
        sheet = openSheet(fx);
        QVERIFY(sheet);
        // Close to the largest double, about 1.8e308. In points it would be 1e308 * 72 / 2.54,
        // about 2.8e309, which overflows to infinity, yet the message must still name the size in
        // centimetres.
        typeInto(part<QLineEdit>(sheet, "widthField"), localeText(1e308));
        QCOMPARE(fx->project().graphs[0].widthCM, 1e308);
        // Taken after the size edit, so the comparison at the end covers what the failed export
        // does and includes the width of 1e308.
        const std::vector<Graph> before = fx->project().graphs;
        pick(part<QComboBox>(sheet, "formatPicker"), 0);
        const QString pdf = dir.filePath(QStringLiteral("Spectrum.pdf"));
        prompter.saveAnswers.push_back(QUrl::fromLocalFile(pdf));
        click(sheet->confirmButton());
        QTRY_COMPARE(fx->message(), std::optional<QString>(QString::fromUtf8(
                                        "Export failed.\nThe page is 1e+308 \u00D7 9 cm; PDF pages can be at most "
                                        "200000 cm on each side.")));
        QVERIFY(!QFileInfo::exists(pdf));
        QVERIFY(fx->project().graphs == before);
    }

    // A worksheet is selected and no last graph is set, so the sheet has no page: the form is
    // hidden, the title stays, and both buttons just close it.
    void withoutAPage() {
        // The menu item is disabled then, but the request can still be raised (by a script).
        Project p = PlotDocument().project();
        SheetFixture fx(p, sidebar::Worksheet{p.worksheets[1].id}, true);
        fx->setShowExport(true);
        QTRY_VERIFY(fx.sheet<ExportView>());
        ExportView* sheet = fx.sheet<ExportView>();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QVERIFY(!part<QFrame>(sheet, "groupedForm")->isVisible());
        QVERIFY(sheet->titleLabel()->isVisible());
        // A marker text: a copy without a page must leave the clipboard alone, and emptying it
        // would show here as well.
        QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
        click(part<QPushButton>(sheet, "copyGraph"));
        QVERIFY(!fx.presenter->currentDialog());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
        fx->setShowExport(true);
        QTRY_VERIFY(fx.sheet<ExportView>());
        click(fx.sheet<ExportView>()->confirmButton());
        QVERIFY(!fx.presenter->currentDialog());
        // Outlasts the 300 ms delay, so an export that ran and failed would have set its message
        // by now.
        QTest::qWait(450);
        QVERIFY(!fx->message());
    }
};

LUMETRAX_TEST_MAIN(ExportSheetTest)

}  // namespace export_sheet_test

#include "ExportSheetTest.moc"
