// The batch processing sheet as the user meets it: chosen from the Analysis menu, presented by the
// main window, its file dialogs, folder dialog and run recorded instead of shown and run. The fresh
// sheet, the file list (dialog, drops, duplicates, deletion), the settings each control writes
// into the configuration the run receives (hidden rows keeping theirs), the Run rule and the log.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "SheetParts.hpp"
#include "app/dialogs/analysis/BatchFileList.hpp"
#include "app/dialogs/analysis/BatchProcessingView.hpp"
#include "app/inspectors/InspectorControls.hpp"
#include "app/libraries/FitFunctionLibrary.hpp"
#include "app/shell/HeadElidedLabel.hpp"
#include "core/model/CustomFitFunction.hpp"
#include "support/QtTestMain.hpp"

namespace batch_sheet_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// Builds a file URL from a literal path. fromLatin1 takes each byte as one character, so the paths
// have to stay plain ASCII. Nothing here creates the files: these URLs are handed in and compared
// again, and only the real run at the end uses data on disk.
QUrl file(const char* path) {
    return QUrl::fromLocalFile(QString::fromLatin1(path));
}

// Drops URLs on the file list as a drag from the file manager ends.
void drop(BatchFileList* list, const QList<QUrl>& urls) {
    // The events keep a pointer to this data. It can live on the stack because sendEvent delivers
    // each event before it returns.
    QMimeData data;
    data.setUrls(urls);
    // In an item view the viewport receives the drag and drop events, so both are sent there, at
    // its centre.
    const QPointF at(list->viewport()->rect().center());
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &enter);
    // A real drag reaches the drop only after its enter was accepted, so the order is enter,
    // check, drop. A failed QVERIFY leaves only this helper; the calling test runs on unless it
    // asks for the failure itself.
    QVERIFY(enter.isAccepted());
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &dropped);
    QVERIFY(dropped.isAccepted());
}

// The first field in which two configurations differ, empty when they agree in all.
QString difference(const BatchConfig& a, const BatchConfig& b) {
// Compares one field and returns its name as text, so a failing test can say which setting went
// wrong. A field missing from the list below is never compared: a new member of BatchConfig needs
// a line here, or the tests pass whatever its value.
#define LUMETRAX_FIELD(name) \
    if (!(a.name == b.name)) return QStringLiteral(#name);
    // The order decides which name is reported when several fields differ, since the first
    // mismatch returns.
    LUMETRAX_FIELD(files)
    LUMETRAX_FIELD(columns)
    LUMETRAX_FIELD(columnName)
    LUMETRAX_FIELD(baseline)
    LUMETRAX_FIELD(baselineMethod)
    LUMETRAX_FIELD(lambdaExponent)
    LUMETRAX_FIELD(smooth)
    LUMETRAX_FIELD(window)
    LUMETRAX_FIELD(normalize)
    LUMETRAX_FIELD(normalizeMode)
    LUMETRAX_FIELD(findPeaks)
    LUMETRAX_FIELD(prominence)
    LUMETRAX_FIELD(fit)
    LUMETRAX_FIELD(limitRange)
    LUMETRAX_FIELD(rangeMin)
    LUMETRAX_FIELD(rangeMax)
    LUMETRAX_FIELD(integrate)
    LUMETRAX_FIELD(plotKind)
    LUMETRAX_FIELD(overlay)
    LUMETRAX_FIELD(templateID)
    LUMETRAX_FIELD(exportGraphs)
    LUMETRAX_FIELD(exportFormat)
    LUMETRAX_FIELD(exportDPI)
    LUMETRAX_FIELD(exportFolder)
    LUMETRAX_FIELD(folderPerFile)
#undef LUMETRAX_FIELD
    return {};
}

// A sheet whose dialogs answer from lists and whose runs are recorded.
struct BatchFixture {
    // The callbacks take answers from the front, so a test can fill these lists before the sheet
    // opens or just before the click that needs them.
    std::vector<std::vector<QUrl>> fileAnswers;  // one answer per "Add Files…", then empty
    std::vector<std::optional<QUrl>> folderAnswers;
    std::vector<QString> logs;  // what the runs return, in turn
    std::vector<BatchConfig> runs;
    // One entry for each entry in runs, taken while the run callback was active, because that
    // state is over by the time the click on "Run" returns.
    std::vector<bool> runningDuringRun;
    // Declared after the lists, so it is destroyed before them and the callbacks it was given
    // never outlive what they write to.
    std::unique_ptr<SheetFixture> fx;
    // Null until open() succeeds. The helpers below look their controls up in it, so open() comes
    // first in each test.
    BatchProcessingView* sheet = nullptr;

    // With `realRun` the batch runs for real, with its progress dialog over the sheet.
    explicit BatchFixture(bool realRun = false) {
        PlotDocument doc;
        // The callbacks capture this, so a fixture must stay where it was built and not be moved.
        fx = std::make_unique<SheetFixture>(
            doc.project(), std::nullopt, false, [this, realRun](Sheets::Actions& actions) {
                actions.batch.chooseFiles = [this](QWidget*) {
                    // An empty list of answers stands for a dismissed dialog. A test can also
                    // queue an empty answer to dismiss one between others.
                    if (fileAnswers.empty()) return std::vector<QUrl>{};
                    auto answer = fileAnswers.front();
                    fileAnswers.erase(fileAnswers.begin());
                    return answer;
                };
                actions.batch.chooseFolder = [this](QWidget*) -> std::optional<QUrl> {
                    // No value means the folder dialog was dismissed, so a test that clicks the
                    // button without an answer queued tests the cancelled case.
                    if (folderAnswers.empty()) return std::nullopt;
                    auto answer = folderAnswers.front();
                    folderAnswers.erase(folderAnswers.begin());
                    return answer;
                };
                // The dialogs above still answer from the lists. Only the run keeps the action it
                // already had, so runs, runningDuringRun and logs stay unused.
                if (realRun) return;
                actions.batch.run = [this](AppState&, const BatchConfig& config, QWidget* parent) {
                    // Keeps a copy, so later edits in the sheet do not change what a finished run
                    // is seen to have received.
                    runs.push_back(config);
                    // True only if the run got this sheet as its parent while the model counted as
                    // running and "Run" was disabled. The test for null comes first because the
                    // pointer is unset before open().
                    runningDuringRun.push_back(sheet && parent == sheet && sheet->model().isRunning() &&
                                               !sheet->confirmButton()->isEnabled());
                    // The run was just recorded, so the first one has size 1 and takes logs[0].
                    // Runs beyond the list return an empty log.
                    return logs.size() >= runs.size() ? logs[runs.size() - 1] : QString();
                };
            });
    }
    SheetFixture& operator*() { return *fx; }

    bool open() {
        // Goes through the menu entry as a user would, so a renamed menu or entry makes this fail.
        sheet = openSheet<BatchProcessingView>(*fx, {"Analysis", "Batch Processing…"});
        return sheet != nullptr;
    }
    template <class W>
    W* get(const char* name) const {
        return part<W>(sheet, name);
    }
    // Picks the entry with this text.
    void choose(const char* pickerName, const QString& entry) {
        auto* picker = part<QComboBox>(sheet, pickerName);
        // findText returns the first entry that matches exactly, or -1. Of two entries with the
        // same text it can only reach the upper one; tests that need the lower one pick by index.
        const int index = picker->findText(entry);
        QVERIFY2(index >= 0, qPrintable(entry));
        pick(picker, index);
    }
    // Flips the box whatever its state, so a test has to know where it starts: on a fresh sheet
    // "folderPerFileToggle" is on and the step toggles are off. Two calls restore the state.
    void toggle(const char* name) { click(part<QCheckBox>(sheet, name)); }
    // Types into a number field and leaves it, as the user commits a value.
    void type(const char* name, const QString& text) {
        auto* field = part<QLineEdit>(sheet, name);
        // Fails for a hidden row, so the toggle that shows the field has to be switched on first.
        QVERIFY(field->isVisible());
        // With the old text selected, the first key replaces it instead of adding to it.
        field->selectAll();
        QTest::keyClicks(field, text);
        // A line edit sends this itself on Return or when it loses focus. The typed keys cause
        // neither, so the signal is emitted by hand.
        emit field->editingFinished();
    }
};

}  // namespace

class BatchSheetTest : public QObject {
    Q_OBJECT

    UserFolderFixture folder;

private slots:
    // Qt Test calls this once before the first test and init() before each test function, data
    // rows included. Each test then builds its own BatchFixture, so no sheet or recorded run
    // carries over.
    void initTestCase() { folder.setUpProgram("BatchSheetTest"); }
    void init() { folder.setUpTest(); }

    void aFreshSheet() {
        BatchFixture b;
        QVERIFY(b.open());
        BatchProcessingView* sheet = b.sheet;
        QVERIFY(sheet->isModal());
        QCOMPARE(sheet->size(), QSize(820, 720));
        // Equal limits mean the sheet cannot be resized.
        QCOMPARE(sheet->minimumSize(), sheet->maximumSize());
        QCOMPARE(b.get<QLabel>("sheetTitle")->text(), QStringLiteral("Batch Processing"));
        QCOMPARE(b.get<QListWidget>("fileList")->count(), 0);
        QCOMPARE(b.get<QLabel>("fileCount")->text(), QStringLiteral("0"));
        QCOMPARE(b.get<QComboBox>("processPicker")->currentText(), QStringLiteral("First Y column"));
        QVERIFY(!b.get<QLineEdit>("columnNameField")->isVisible());
        // Each step has its own toggle, visible and off. The controls that belong to a step are
        // checked as hidden further down.
        for (const char* name : {"baselineToggle", "smoothToggle", "normalizeToggle", "integrateToggle",
                                 "findPeaksToggle", "rangeToggle", "overlayToggle", "exportToggle"}) {
            QVERIFY2(b.get<QCheckBox>(name)->isVisible(), name);
            QVERIFY2(!b.get<QCheckBox>(name)->isChecked(), name);
        }
        // The one toggle that starts on. Only its state is checked here, not whether it is
        // visible.
        QVERIFY(b.get<QCheckBox>("folderPerFileToggle")->isChecked());
        for (const char* name : {"methodPicker", "formatPicker"}) QVERIFY2(!b.get<QWidget>(name)->isVisible(), name);
        for (const char* name : {"windowStepper", "prominenceStepper", "rangeMinField", "folderLabel"})
            QVERIFY2(!b.get<QWidget>(name)->isVisible(), name);
        QCOMPARE(b.get<QComboBox>("fitPicker")->currentText(), QStringLiteral("None"));
        QCOMPARE(b.get<QComboBox>("plotKindPicker")->currentText(), QStringLiteral("Line"));
        QCOMPARE(b.get<QComboBox>("templatePicker")->currentText(), QStringLiteral("None"));
        QVERIFY(!b.get<QPlainTextEdit>("logPanel")->isVisible());
        QVERIFY(!sheet->confirmButton()->isEnabled());
        QCOMPARE(sheet->confirmButton()->text(), QStringLiteral("Run"));
        QCOMPARE(sheet->cancelButton()->text(), QStringLiteral("Close"));
        // Filling the controls must not write anything back: the configuration still equals a
        // default one in each compared field.
        QVERIFY(difference(sheet->model().config(), BatchConfig()).isEmpty());

        // The pickers' entries.
        auto* kinds = b.get<QComboBox>("plotKindPicker");
        QStringList kindNames;
        for (int i = 0; i < kinds->count(); ++i) kindNames << kinds->itemText(i);
        QCOMPARE(kindNames, QStringList({"No graph", "Line", "Scatter", "Line + Symbol", "Column", "Area"}));
        auto* fits = b.get<QComboBox>("fitPicker");
        QCOMPARE(fits->itemText(1), QStringLiteral("Linear"));
        QCOMPARE(fits->itemText(4), QStringLiteral("Exponential Rise (Box\u2013Lucas)"));
        QCOMPARE(fits->itemText(6), QStringLiteral("Lorentzian (peak)"));
        // The fit list holds "None" at 0, the built-in models from 1 to 6, this divider at 7 and
        // the custom functions from 8 on. Other tests pick by these positions.
        QVERIFY(fits->itemText(7).isEmpty());  // the divider
        const auto& library = CustomFitFunction::library();
        // With no user functions set, the count is the 8 fixed rows plus the library. A new
        // built-in model shifts the divider and each index after it.
        QCOMPARE(fits->count(), 8 + static_cast<int>(library.size()));
        QCOMPARE(fits->itemText(8), QStringLiteral("ƒ ") + QString::fromStdString(library.front().name));
        QCOMPARE(b.get<QComboBox>("formatPicker")->itemText(3), QStringLiteral("TIFF"));
        QCOMPARE(b.get<QComboBox>("methodPicker")->itemText(3), QStringLiteral("Shirley (XPS)"));

        // Escape closes at once; a new sheet starts afresh.
        QTest::keyClick(sheet, Qt::Key_Escape);
        QVERIFY(!(*b).presenter->currentDialog());
        QVERIFY(!(*b)->showBatch());
    }

    void theFileList() {
        BatchFixture b;
        // Three answers for three clicks: two new files, then one known and one new, then none.
        // After them the list holds a, b and c.
        b.fileAnswers = {{file("/data/a.csv"), file("/data/b.txt")}, {file("/data/b.txt"), file("/data/c.dat")}, {}};
        QVERIFY(b.open());
        auto* list = b.get<BatchFileList>("fileList");
        auto* add = b.get<QPushButton>("addFiles");
        click(add);
        click(add);
        click(add);  // dismissed: nothing changes
        // Of the three dropped URLs the first is already listed, so the count goes from 3 to 5.
        drop(list, {file("/data/a.csv"), file("/other/d.csv"), QUrl::fromLocalFile("/data/run 3/")});
        // Files keep the order in which they first arrived, and a repeated one keeps its old
        // place. The folder's URL keeps its trailing slash, though its row shows only "run 3".
        const std::vector<QUrl> expected{file("/data/a.csv"), file("/data/b.txt"), file("/data/c.dat"),
                                         file("/other/d.csv"), QUrl::fromLocalFile("/data/run 3/")};
        QCOMPARE(b.sheet->model().config().files, expected);
        QCOMPARE(list->count(), 5);
        QCOMPARE(list->item(0)->text(), QStringLiteral("a.csv"));
        QCOMPARE(list->item(0)->toolTip(), QStringLiteral("/data/a.csv"));
        QCOMPARE(list->item(4)->text(), QStringLiteral("run 3"));  // a folder is taken too
        // Long names lose their beginning, so the end with the extension stays readable.
        QCOMPARE(list->textElideMode(), Qt::ElideLeft);
        QCOMPARE(b.get<QLabel>("fileCount")->text(), QStringLiteral("5"));
        QVERIFY(b.sheet->confirmButton()->isEnabled());

        // Deleting the selected rows, then clearing.
        list->setFocus();
        // Two rows that are not neighbours, b.txt and d.csv, go with one key press. Removing them
        // one at a time from the top would shift the second index, which is what this selection
        // catches.
        list->item(1)->setSelected(true);
        list->item(3)->setSelected(true);
        QTest::keyClick(list, Qt::Key_Delete);
        const std::vector<QUrl> left{file("/data/a.csv"), file("/data/c.dat"), QUrl::fromLocalFile("/data/run 3/")};
        QCOMPARE(b.sheet->model().config().files, left);
        QCOMPARE(list->count(), 3);
        QCOMPARE(b.get<QLabel>("fileCount")->text(), QStringLiteral("3"));
        click(b.get<QPushButton>("clearFiles"));
        QVERIFY(b.sheet->model().config().files.empty());
        QCOMPARE(list->count(), 0);
        QVERIFY(!b.sheet->confirmButton()->isEnabled());
    }

    void theRunReceivesWhatTheFormShows() {
        // A user function named like a library function: two entries, told apart by id.
        const CustomFitFunction& twin = CustomFitFunction::library().front();
        // Takes the library function's name but its own id, so a configuration that stored the
        // name could not tell the two apart.
        CustomFitFunction mine("user.mine", twin.name, "Mine", "a*x+b", {}, {}, "", false);

        // A case edits the sheet through its controls and then makes the same changes to a default
        // configuration. Comparing all the fields also catches a control that changed a setting it
        // should have left alone.
        struct Case {
            const char* name;
            std::function<void(BatchFixture&)> edit;
            std::function<void(BatchConfig&, const Uuid& boldTemplate)> expect;
        };
        const std::vector<Case> cases{
            {"defaults", [](BatchFixture&) {}, [](BatchConfig&, const Uuid&) {}},
            {"steps",
             [](BatchFixture& b) {
                 b.toggle("baselineToggle");
                 b.choose("methodPicker", QStringLiteral("Shirley (XPS)"));
                 b.toggle("smoothToggle");
                 // Each click moves the window by 2, so it stays odd: 11, 13, 15. The smooth
                 // toggle comes first because it shows this row.
                 click(b.get<Stepper>("windowStepper")->upButton());
                 click(b.get<Stepper>("windowStepper")->upButton());
                 b.toggle("normalizeToggle");
                 b.toggle("integrateToggle");
                 b.toggle("findPeaksToggle");
                 // One step is half a percent, from 5.0 down to 4.5.
                 click(b.get<Stepper>("prominenceStepper")->downButton());
                 b.choose("fitPicker", QStringLiteral("Gaussian (peak)"));
                 b.toggle("rangeToggle");
                 // The field reads numbers in its own locale, so 1.5 is typed as "1,5" where the
                 // comma is the decimal sign.
                 const QLocale locale = b.get<QLineEdit>("rangeMinField")->locale();
                 b.type("rangeMinField", locale.toString(1.5));
                 // The maximum lies below the minimum on purpose of the check: the configuration
                 // receives both as typed, neither swapped nor clamped.
                 b.type("rangeMaxField", locale.toString(-2.25));
             },
             [](BatchConfig& c, const Uuid&) {
                 c.baseline = true;
                 c.baselineMethod = BaselineMethod::shirley;
                 c.smooth = true;
                 c.window = 15;
                 c.normalize = true;
                 c.integrate = true;
                 c.findPeaks = true;
                 c.prominence = 4.5;
                 c.fit = BatchConfig::FitChoice::builtIn(FitModelKind::gaussian);
                 c.limitRange = true;
                 c.rangeMin = 1.5;
                 c.rangeMax = -2.25;
             }},
            {"hidden rows keep their values",
             [](BatchFixture& b) {
                 b.choose("processPicker", QStringLiteral("Column with this name"));
                 // The name can only be typed while its choice is active. Switching to "All Y
                 // columns" then hides the field, and "Abs" is still expected in the
                 // configuration.
                 QTest::keyClicks(b.get<QLineEdit>("columnNameField"), "Abs");
                 b.choose("processPicker", QStringLiteral("All Y columns"));
                 // The pattern for the following rows: switch a step on, change its value, switch
                 // it off. The step ends off, as by default, while the value stays: 9 for the
                 // window, 5.5 for the prominence, 7 for the upper limit.
                 b.toggle("smoothToggle");
                 click(b.get<Stepper>("windowStepper")->downButton());
                 b.toggle("smoothToggle");
                 b.toggle("findPeaksToggle");
                 click(b.get<Stepper>("prominenceStepper")->upButton());
                 b.toggle("findPeaksToggle");
                 b.toggle("rangeToggle");
                 b.type("rangeMaxField", QStringLiteral("7"));
                 b.toggle("rangeToggle");
                 b.toggle("baselineToggle");
                 b.choose("methodPicker", QStringLiteral("Iterative polynomial"));
                 b.toggle("baselineToggle");
                 b.toggle("overlayToggle");
                 b.toggle("exportToggle");
                 b.choose("formatPicker", QStringLiteral("SVG"));
                 b.toggle("exportToggle");
                 // Comes after the export settings because it hides the export toggle, and a
                 // hidden control could not be operated any more.
                 b.choose("plotKindPicker", QStringLiteral("No graph"));
                 // This one starts on, so a single click turns it off.
                 b.toggle("folderPerFileToggle");
             },
             [](BatchConfig& c, const Uuid&) {
                 c.columns = BatchConfig::ColumnChoice::all;
                 c.columnName = "Abs";
                 c.window = 9;
                 c.prominence = 5.5;
                 c.rangeMax = 7;
                 c.baselineMethod = BaselineMethod::iterativePolynomial;
                 c.overlay = true;
                 c.exportFormat = ExportFormat::svg;
                 c.plotKind = std::nullopt;
                 c.folderPerFile = false;
             }},
            {"a user function by id",
             [](BatchFixture& b) {
                 auto* fits = b.get<QComboBox>("fitPicker");
                 // User functions follow the library, so the only one set is the last entry. Its
                 // text equals that of the library function at 8, so looking it up by text would
                 // find the wrong one.
                 pick(fits, fits->count() - 1);
             },
             [&mine](BatchConfig& c, const Uuid&) { c.fit = BatchConfig::FitChoice::custom(mine.id); }},
            {"the library's function of the same name", [](BatchFixture& b) { pick(b.get<QComboBox>("fitPicker"), 8); },
             [&twin](BatchConfig& c, const Uuid&) { c.fit = BatchConfig::FitChoice::custom(twin.id); }},
            {"graphs exported",
             [](BatchFixture& b) {
                 b.choose("plotKindPicker", QStringLiteral("Scatter"));
                 b.choose("templatePicker", QStringLiteral("Bold"));
                 b.toggle("exportToggle");
                 b.choose("formatPicker", QStringLiteral("TIFF"));
                 // The answer has to be queued before the click, or the folder dialog counts as
                 // dismissed.
                 b.folderAnswers = {file("/exports/run")};
                 click(b.get<QPushButton>("chooseFolder"));
             },
             [](BatchConfig& c, const Uuid& bold) {
                 c.plotKind = PlotKind::scatter;
                 c.templateID = bold;
                 c.exportGraphs = true;
                 c.exportFormat = ExportFormat::tiff;
                 c.exportFolder = file("/exports/run");
             }},
        };

        for (const Case& testCase : cases) {
            // A new fixture for each case, so no setting or recorded run of one case reaches the
            // next.
            BatchFixture b;
            (*b)->fitLibrary().setUserFunctions({mine});
            // Functions and templates are added before the sheet opens, so its pickers can offer
            // them. The template's id comes from this call, which is why expect gets it as an
            // argument.
            const GraphTemplate bold = (*b)->templates().add("Bold", styleSource(20));
            b.fileAnswers = {{file("/data/one.csv"), file("/data/two.csv")}};
            QVERIFY(b.open());
            click(b.get<QPushButton>("addFiles"));
            testCase.edit(b);
            // A failed check inside edit only leaves the helper it stands in. Without this line
            // the case would go on with a half-edited sheet and fail later under a misleading
            // message.
            if (QTest::currentTestFailed()) QFAIL(testCase.name);
            QVERIFY2(b.sheet->confirmButton()->isEnabled(), testCase.name);
            click(b.sheet->confirmButton());
            // Stops the test before runs[0] is read if the click started no run.
            QCOMPARE(b.runs.size(), std::size_t{1});
            BatchConfig expected;
            expected.files = {file("/data/one.csv"), file("/data/two.csv")};
            testCase.expect(expected, bold.id);
            const QString differs = difference(b.runs[0], expected);
            QVERIFY2(differs.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(testCase.name, differs)));
            QVERIFY(b.runningDuringRun[0]);
            // What the form shows is what ran.
            QVERIFY2(difference(b.sheet->model().config(), expected).isEmpty(), testCase.name);
            // The sheet stays open after a run, ready for another one.
            QCOMPARE((*b).presenter->currentDialog(), b.sheet);
        }
    }

    void theSteppers() {
        BatchFixture b;
        QVERIFY(b.open());
        b.toggle("smoothToggle");
        b.toggle("findPeaksToggle");
        auto* window = b.get<Stepper>("windowStepper");
        auto* prominence = b.get<Stepper>("prominenceStepper");
        QCOMPARE(window->label()->text(), QStringLiteral("Window (points): 11"));
        // One decimal, with a point in every locale.
        QCOMPARE(prominence->label()->text(), QStringLiteral("Minimum prominence: 5.0 %"));
        // Four clicks go from 11 through 9, 7 and 5 to 3, the lower limit. The fifth must change
        // nothing.
        for (int i = 0; i < 5; ++i) click(window->downButton());
        QCOMPARE(window->label()->text(), QStringLiteral("Window (points): 3"));
        QVERIFY(!window->downButton()->isEnabled());
        // Set directly in the model, which saves 244 clicks. The row is then hidden and shown so
        // that the stepper takes up the new value.
        b.sheet->model().config().window = 499;
        b.toggle("smoothToggle");
        b.toggle("smoothToggle");  // shown again with the value set meanwhile
        click(window->upButton());
        // One step from 499 reaches 501, the upper limit, where the up button goes off.
        QCOMPARE(b.sheet->model().config().window, std::int64_t{501});
        QVERIFY(!window->upButton()->isEnabled());
        // Nine clicks of 0.5 lead from 5.0 to 0.5, and the tenth must leave it there instead of
        // reaching zero.
        for (int i = 0; i < 10; ++i) click(prominence->downButton());
        QCOMPARE(prominence->label()->text(), QStringLiteral("Minimum prominence: 0.5 %"));
        QVERIFY(!prominence->downButton()->isEnabled());
        b.sheet->model().config().prominence = 49.5;
        b.toggle("findPeaksToggle");
        b.toggle("findPeaksToggle");
        click(prominence->upButton());
        QCOMPARE(prominence->label()->text(), QStringLiteral("Minimum prominence: 50.0 %"));
        QVERIFY(!prominence->upButton()->isEnabled());
    }

    void exportWithoutAFolderKeepsRunDisabled() {
        BatchFixture b;
        b.fileAnswers = {{file("/data/one.csv")}};
        QVERIFY(b.open());
        click(b.get<QPushButton>("addFiles"));
        QVERIFY(b.sheet->confirmButton()->isEnabled());
        b.toggle("exportToggle");
        auto* folderLabel = b.get<HeadElidedLabel>("folderLabel");
        QVERIFY(folderLabel->isVisible());
        QCOMPARE(folderLabel->fullText(), QStringLiteral("(choose a folder)"));
        QVERIFY(b.get<QComboBox>("formatPicker")->isVisible());
        // A file is listed, but an export without a folder is incomplete, so "Run" goes off as
        // soon as the toggle is on.
        QVERIFY(!b.sheet->confirmButton()->isEnabled());

        // Hidden by "No graph", the export still holds "Run" back; it shows again still on.
        b.choose("plotKindPicker", QStringLiteral("No graph"));
        QVERIFY(!b.get<QCheckBox>("exportToggle")->isVisible());
        QVERIFY(!folderLabel->isVisible());
        QVERIFY(!b.sheet->confirmButton()->isEnabled());
        // Return normally starts a run, so the key must respect the disabled button as well.
        QTest::keyClick(b.sheet, Qt::Key_Return);
        QVERIFY(b.runs.empty());
        b.choose("plotKindPicker", QStringLiteral("Area"));
        QVERIFY(b.get<QCheckBox>("exportToggle")->isChecked());

        click(b.get<QPushButton>("chooseFolder"));  // dismissed
        QCOMPARE(folderLabel->fullText(), QStringLiteral("(choose a folder)"));
        b.folderAnswers = {file("/exports/a very long folder name that does not fit/graphs")};
        click(b.get<QPushButton>("chooseFolder"));
        QCOMPARE(folderLabel->fullText(), QStringLiteral("/exports/a very long folder name that does not fit/graphs"));
        // fullText holds the whole path while text holds what is drawn. The path is shortened from
        // its head, so the last folder stays visible.
        QVERIFY(folderLabel->text().endsWith(QStringLiteral("graphs")));
        QVERIFY(b.sheet->confirmButton()->isEnabled());
        QTest::keyClick(b.sheet, Qt::Key_Return);
        QCOMPARE(b.runs.size(), std::size_t{1});
        // The kind chosen after "No graph" is the one that runs, so the optional holds a value
        // again.
        QCOMPARE(b.runs[0].plotKind, std::optional<PlotKind>(PlotKind::area));
    }

    void eachRunReplacesTheLog() {
        BatchFixture b;
        b.fileAnswers = {{file("/data/one.csv"), file("/data/spectra/2024-05-17 sample B after annealing.csv")}};
        // Two different logs, so the second comparison can tell replaced text from appended text.
        b.logs = {QStringLiteral("one.csv: 2 columns\nSummary: Batch1"), QStringLiteral("one.csv: no numeric data")};
        QVERIFY(b.open());
        auto* log = b.get<QPlainTextEdit>("logPanel");
        click(b.get<QPushButton>("addFiles"));
        b.toggle("smoothToggle");
        b.toggle("findPeaksToggle");
        b.toggle("exportToggle");
        b.folderAnswers = {file("/home/user/Documents/Measurements/2024/exported graphs")};
        click(b.get<QPushButton>("chooseFolder"));
        click(b.sheet->confirmButton());
        QVERIFY(log->isVisible());
        QCOMPARE(log->toPlainText(), b.logs[0]);
        keepPicture(b.sheet, "BatchSheet.png");
        QCOMPARE(log->height(), 90);
        QVERIFY(log->isReadOnly());
        QCOMPARE(log->font().pointSizeF(), 11.0);
        QCOMPARE(log->font().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
        QVERIFY(!b.sheet->model().isRunning());
        QVERIFY(b.sheet->confirmButton()->isEnabled());

        // Nothing is edited between the runs: the finished run has to leave "Run" enabled, with
        // the files still listed, for Return to start the second.
        QTest::keyClick(b.sheet, Qt::Key_Return);
        QCOMPARE(b.runs.size(), std::size_t{2});
        QCOMPARE(log->toPlainText(), b.logs[1]);
        QCOMPARE((*b).presenter->currentDialog(), b.sheet);
        // Settings stay for the next run.
        QCOMPARE(b.sheet->model().config().files.size(), std::size_t{2});
    }

    // The log keeps its own size: a small or large interface font changes nothing in it.
    void theLogIsElevenPointMonospacedWhateverTheInterfaceFont_data() {
        QTest::addColumn<double>("interfacePoints");
        // The test below runs once for each row, with sizes under and over the log's own 11
        // points.
        QTest::newRow("9 pt interface") << 9.0;
        QTest::newRow("13 pt interface") << 13.0;
        QTest::newRow("16 pt interface") << 16.0;
    }
    void theLogIsElevenPointMonospacedWhateverTheInterfaceFont() {
        QFETCH(double, interfacePoints);
        // Restores the application font in its destructor. A failed check returns early from the
        // test, and the changed font would otherwise reach the tests that follow.
        struct InterfaceFont {
            QFont before = QApplication::font();
            explicit InterfaceFont(double points) {
                QFont font = before;
                font.setPointSizeF(points);
                QApplication::setFont(font);
            }
            ~InterfaceFont() { QApplication::setFont(before); }
        } interfaceFont(interfacePoints);
        // Built after the font is set, so the sheet starts with it, and destroyed before the old
        // font comes back.
        BatchFixture b;
        b.fileAnswers = {{file("/data/one.csv")}};
        b.logs = {QStringLiteral("one.csv: 2 columns")};
        QVERIFY(b.open());
        // Proves that the interface size did reach the sheet. Without that, the 11 points found in
        // the log would say nothing about its independence.
        QCOMPARE(b.sheet->font().pointSizeF(), interfacePoints);
        click(b.get<QPushButton>("addFiles"));
        b.toggle("smoothToggle");
        click(b.sheet->confirmButton());
        auto* log = b.get<QPlainTextEdit>("logPanel");
        QVERIFY(log->isVisible());
        QCOMPARE(log->font().pointSizeF(), 11.0);
        QCOMPARE(log->font().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
        // Every character as wide as any other.
        const QFontMetricsF metrics(log->font());
        // Narrow and wide letters give the same width only in a monospaced font. This checks the
        // font really used, where the family name alone could be replaced by another.
        QCOMPARE(metrics.horizontalAdvance(QStringLiteral("iiiiii")), metrics.horizontalAdvance(QStringLiteral("MMMMMM")));
    }

    void aRealRunLeavesItsLogAndItsResults() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile data(dir.filePath(QStringLiteral("spectrum.csv")));
        QVERIFY(data.open(QIODevice::WriteOnly));
        data.write("x,y\n1,2\n2,4\n3,3\n4,5\n5,1\n");
        // Closing writes out the buffered data, so the batch finds the whole file when it opens it
        // by name.
        data.close();
        // Uses the real run action, while the file dialog still answers from the list.
        BatchFixture b(true);
        b.fileAnswers = {{QUrl::fromLocalFile(data.fileName())}};
        QVERIFY(b.open());
        click(b.get<QPushButton>("addFiles"));
        b.toggle("integrateToggle");
        // Counted before the run, so the check holds whatever worksheets the project starts with.
        const std::size_t sheetsBefore = (*b)->project().worksheets.size();
        click(b.sheet->confirmButton());
        auto* log = b.get<QPlainTextEdit>("logPanel");
        QVERIFY(log->isVisible());
        QVERIFY2(log->toPlainText().contains(QStringLiteral("spectrum")), qPrintable(log->toPlainText()));
        // The file's worksheet and the summary.
        QCOMPARE((*b)->project().worksheets.size(), sheetsBefore + 2);
        QCOMPARE((*b).presenter->currentDialog(), b.sheet);
        QVERIFY(!b.sheet->model().isRunning());
        QVERIFY(b.sheet->confirmButton()->isEnabled());
        // The progress dialog has to be deleted by now, not just hidden, because findChildren
        // would find a hidden one too.
        QVERIFY(b.sheet->findChildren<QProgressDialog*>().isEmpty());
    }
};

LUMETRAX_TEST_MAIN(BatchSheetTest)

}  // namespace batch_sheet_test

#include "BatchSheetTest.moc"
