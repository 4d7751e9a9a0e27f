// The dialog frame of the statistics and data dialogs and their column choosers: the frame's
// spacing, keys and validation row; the worksheet picker's offered worksheets; the tick list's
// rows, labels, tick order, limit, emptying on a change of worksheet (not on first show) and kept
// preset ids; the single-column picker's entries and its selection across worksheets.
#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest>

#include "app/actions/ActionsFixture.hpp"
#include "app/dialogs/statistics/ColumnChooser.hpp"
#include "app/dialogs/statistics/ColumnPicker.hpp"
#include "app/dialogs/statistics/DialogFrame.hpp"
#include "app/dialogs/statistics/WorksheetChoices.hpp"
#include "app/dialogs/statistics/WorksheetPicker.hpp"
#include "support/QtTestMain.hpp"

namespace column_chooser_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// Builds a column whose numeric cells are empty and whose content is text alone; a nullopt leaves
// that row without text. The long name is "Names" for each column made here, which is why C and E
// carry the same label text later on.
Column textColumn(std::string shortName, std::vector<std::optional<std::string>> texts) {
    Column c(Uuid::random(), std::move(shortName), "Names", "", "", ColumnRole::y, Cells());
    c.texts = TextCells(std::move(texts));
    return c;
}

// "Data": A x, B y "Absorbance" commented "sample 2", C text only, D y, E one number among texts,
// F without cells. "Words": text only. "Blank": no data. "Other": columns of the same names.
struct ChooserDocument {
    // Blank comes first in project(), so index 0 in p.worksheets is Blank and index 1 is Data. The
    // tests that edit the project by index rely on this order.
    Worksheet blank = Worksheet::empty("Blank");
    Worksheet data;
    Worksheet words = sheetOf("Words", {textColumn("A", {"x", "y"})});
    Worksheet other =
        sheetOf("Other", {numberColumn("A", "", "", ColumnRole::x), numberColumn("B", "", "", ColumnRole::y)});

    // Data is assembled here rather than in its initializer because B and E need changes after
    // they are made: B gets its comment, E its number.
    ChooserDocument() {
        Column b = numberColumn("B", "Absorbance", "", ColumnRole::y);
        b.comments = "sample 2";
        Column e = textColumn("E", {"a", std::nullopt, "c"});
        // E's number sits at row index 1, the row whose text is missing. This one number is enough
        // for E to be listed as a numeric column next to its texts "a" and "c".
        e.values = Cells(std::vector<std::optional<double>>{std::nullopt, 4.0});
        data = sheetOf(
            "Data", {numberColumn("A", "Time", "s", ColumnRole::x), b, textColumn("C", {"p", "q"}),
                     numberColumn("D", "", "", ColumnRole::y), e, numberColumn("F", "Nothing", "", ColumnRole::y, 0)});
    }
    // Maps a letter to a column by its distance from 'A', so 'D' gives index 3. Only 'A' to 'F'
    // are valid, as Data has six columns.
    Uuid id(char letter) const { return data.columns[static_cast<std::size_t>(letter - 'A')].id; }
    // Keeps the order and the repeats of the letters: "BDB" gives B's id, D's id and B's id again.
    // The order matters because chosen() is compared with such lists element by element.
    std::vector<Uuid> list(const std::string& letters) const {
        std::vector<Uuid> out;
        for (char c : letters) out.push_back(id(c));
        return out;
    }
    // Copies the worksheets with their ids, so ids read from this document also find the columns
    // in the app's project. Edits made through the app do not reach the copies kept here.
    Project project() const {
        Project p;
        p.worksheets = {blank, data, words, other};
        return p;
    }
};

// Reads the shown texts from top to bottom, so a comparison checks both the labels and their
// order. A picker without items gives an empty list.
QStringList entries(const QComboBox* picker) {
    QStringList out;
    for (int i = 0; i < picker->count(); ++i) out << picker->itemText(i);
    return out;
}

// A chooser shown in its own window, as a dialog's form shows it: the dialogs have a fixed size.
struct ShownChooser {
    QWidget window;
    ColumnChooser* chooser;
    // The worksheet and the preset are set before the window is shown, in that order, because a
    // change of worksheet on screen empties the ticks. The window is the chooser's parent and
    // deletes it, so the chooser pointer is valid only as long as this struct lives.
    ShownChooser(AppState& state, int maxCount, std::optional<Uuid> sheet = std::nullopt,
                 std::vector<Uuid> preset = {}) {
        auto* layout = new QVBoxLayout(&window);
        chooser = new ColumnChooser(state, maxCount, &window);
        layout->addWidget(chooser);
        chooser->setWorksheetID(std::move(sheet));
        chooser->setChosen(std::move(preset));
        window.setFixedSize(400, 400);
        window.show();
    }
};

// Picks an entry as a user would. QComboBox emits activated only for a user's choice and not for
// setCurrentIndex, so the signal is sent by hand after the index has moved. A name that is not
// offered gives index -1 and fails the test, but QVERIFY returns from this helper only, not from
// the calling test.
void pickWorksheet(ColumnChooser* chooser, const QString& name) {
    QComboBox* picker = chooser->worksheetPicker();
    const int index = picker->findText(name);
    QVERIFY(index >= 0);
    picker->setCurrentIndex(index);
    emit picker->activated(index);
}

void clickBox(ColumnChooser* chooser, const Uuid& id) {
    QCheckBox* box = chooser->tickBox(id);
    QVERIFY(box);
    // Clicks near the left edge at half height, where a check box draws its indicator. Going
    // through the mouse rather than setChecked lets the box and the chooser react as they do to a
    // user, including refusing a tick beyond the limit.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

}  // namespace

// Each test builds its own document and app state, so ids and edits do not carry over from one
// test to the next. The user folder fixture is the one member they share, and init() prepares it
// again each time.
class ColumnChooserTest : public QObject {
    Q_OBJECT

    UserFolderFixture folder;

private slots:
    // Qt Test calls this once before the first test, while init() runs before each test and before
    // each data row of ticking().
    void initTestCase() { folder.setUpProgram("ColumnChooserTest"); }
    void init() { folder.setUpTest(); }

    void theFrameSpacesItsPartsAndTakesEscapeAndReturn() {
        EditingFixture fx(ChooserDocument().project());
        DialogFrame frame(*fx, QSize(520, 560), QStringLiteral("t-Test"), nullptr);
        QCOMPARE(frame.size(), QSize(520, 560));
        // Equal minimum and maximum sizes are what make the frame's size fixed.
        QCOMPARE(frame.minimumSize(), frame.maximumSize());
        QCOMPARE(frame.layout()->spacing(), 12);
        QCOMPARE(frame.content()->spacing(), 12);
        QCOMPARE(frame.layout()->contentsMargins(), QMargins(20, 20, 20, 20));
        QCOMPARE(frame.titleLabel()->text(), QStringLiteral("t-Test"));
        QVERIFY(frame.titleLabel()->font().bold());

        QFormLayout* form = nullptr;
        // The form pointer is null until addForm sets it through its argument, so rows can be
        // added only after this call.
        frame.addForm(form);
        form->addRow(QStringLiteral("Name"), new QLabel(QStringLiteral("x")));
        QLabel* validation = frame.addValidationRow(form);
        QCOMPARE(form->rowCount(), 2);
        // The Name row is row 0 and the validation label row 1. The spanning role means the label
        // takes the full width of the form instead of the field column.
        QCOMPARE(form->itemAt(1, QFormLayout::SpanningRole)->widget(), validation);
        frame.setCancelButton(QStringLiteral("Cancel"));
        QPushButton* ok = frame.setConfirmButton(QStringLiteral("OK"));
        int confirmed = 0;
        connect(ok, &QPushButton::clicked, &frame, [&] { ++confirmed; });
        frame.show();
        // A child widget reports itself as not visible while its window is hidden, so the
        // visibility checks on the validation label mean something only after the frame is on
        // screen.
        QVERIFY(QTest::qWaitForWindowExposed(&frame));

        QVERIFY(!validation->isVisible());
        frame.setValidationMessage(QStringLiteral("Missing"));
        QVERIFY(validation->isVisible());
        QCOMPARE(validation->palette().color(QPalette::WindowText), QColor(0xd7, 0x26, 0x1e));
        frame.setValidationMessage(QString());
        QVERIFY(!validation->isVisible());

        // Return has to act as a press of the confirm button, so a disabled button must swallow
        // it. The counter hangs on the button's clicked signal and stays 0 here, then goes to 1
        // once the button is enabled.
        ok->setEnabled(false);
        QTest::keyClick(&frame, Qt::Key_Return);
        QCOMPARE(confirmed, 0);
        ok->setEnabled(true);
        QTest::keyClick(&frame, Qt::Key_Return);
        QCOMPARE(confirmed, 1);
        QTest::keyClick(&frame, Qt::Key_Escape);
        // Rejected is also the result a dialog starts with, so the visibility check that follows
        // is what shows that Escape closed the frame.
        QCOMPARE(frame.result(), int(QDialog::Rejected));
        QVERIFY(!frame.isVisible());
    }

    void openingWorksheetIsTheSelectedElseTheFirstOffered() {
        ChooserDocument doc;
        {
            EditingFixture fx(doc.project(), sidebar::Worksheet{doc.blank.id});
            // A selected worksheet wins even when it has no data and the picker would not offer
            // it.
            QCOMPARE(WorksheetChoices::openingWorksheet(*fx), std::optional<Uuid>(doc.blank.id));
        }
        {
            EditingFixture fx(doc.project(), sidebar::Graph{Uuid::random()});
            // With a graph selected there is no worksheet to take over, so the first one with data
            // is used: Blank is passed over and Data chosen.
            QCOMPARE(WorksheetChoices::openingWorksheet(*fx), std::optional<Uuid>(doc.data.id));
        }
        {
            Project empty;
            empty.worksheets = {doc.blank};
            EditingFixture fx(empty);
            // Blank is the only worksheet and is not selected, so nothing is offered and the
            // result is nullopt.
            QCOMPARE(WorksheetChoices::openingWorksheet(*fx), std::optional<Uuid>());
        }
    }

    void thePickerOffersWorksheetsWithDataOnly() {
        ChooserDocument doc;
        EditingFixture fx(doc.project());
        ShownChooser shown(*fx, 100, doc.blank.id);
        QCOMPARE(entries(shown.chooser->worksheetPicker()), QStringList({"Data", "Words", "Other"}));
        // The empty worksheet is chosen but not offered: no entry shows, no tick list.
        QCOMPARE(shown.chooser->worksheetPicker()->currentIndex(), -1);
        QVERIFY(!shown.chooser->showsTickList());
        QVERIFY(!shown.chooser->findChild<QScrollArea*>("tickList")->isVisible());

        // A worksheet that becomes empty leaves the picker; one that gains data joins it.
        fx->updateProject([&](Project& p) {
            // Index 1 is Data and index 0 is Blank. Both edits happen in one project update, so
            // the picker goes straight from one set of entries to the other.
            p.worksheets[1].columns.clear();
            p.worksheets[0].setValue(2.5, 0, 0);
        });
        // The entries follow the project's order, so Blank goes to the front rather than to the
        // end.
        QCOMPARE(entries(shown.chooser->worksheetPicker()), QStringList({"Blank", "Words", "Other"}));
        // Blank was the chosen worksheet all along. Now that it is offered, its entry is found at
        // position 0 and the tick list appears without a new choice.
        QCOMPARE(shown.chooser->worksheetPicker()->currentIndex(), 0);
        QVERIFY(shown.chooser->showsTickList());

        Project none;
        none.worksheets = {doc.blank};
        fx->setProject(none);
        shown.chooser->setWorksheetID(std::nullopt);
        // Writing an empty value changes the project without giving Blank any data, so the picker
        // is checked after an update that must leave it without entries.
        fx->updateProject([&](Project& p) { p.worksheets[0].setValue(std::nullopt, 0, 0); });
        QCOMPARE(shown.chooser->worksheetPicker()->count(), 0);
        QVERIFY(!shown.chooser->showsTickList());
    }

    void theTickListHasTheNumericColumnsWithTheirLabels() {
        ChooserDocument doc;
        EditingFixture fx(doc.project());
        ShownChooser shown(*fx, 100, doc.data.id);
        // C is left out because it has text only, F because it has no cells. E is in because of
        // its single number.
        QCOMPARE(shown.chooser->listedColumns(), doc.list("ABDE"));
        // After the short name and two spaces comes the comment if there is one, else the long
        // name, else the short name again. B has both a comment and the long name "Absorbance",
        // and the comment wins; D has neither and reads "D  D".
        QCOMPARE(shown.chooser->tickBox(doc.id('B'))->text(), QStringLiteral("B  sample 2"));
        QCOMPARE(shown.chooser->tickBox(doc.id('A'))->text(), QStringLiteral("A  Time"));
        QCOMPARE(shown.chooser->tickBox(doc.id('D'))->text(), QStringLiteral("D  D"));
        QVERIFY(!shown.chooser->tickBox(doc.id('C')));

        // The text-only worksheet is offered with an empty list.
        pickWorksheet(shown.chooser, QStringLiteral("Words"));
        // A visible list without rows differs from no list at all: Words is offered because of its
        // texts, yet none of its columns can be ticked.
        QVERIFY(shown.chooser->showsTickList());
        QVERIFY(shown.chooser->listedColumns().empty());

        // A column that gains a number joins the list.
        pickWorksheet(shown.chooser, QStringLiteral("Data"));
        // The arguments are value, row and column, so 7.0 goes into row index 3 of column index 5,
        // which is F.
        fx->updateProject([&](Project& p) { p.worksheets[1].setValue(7.0, 3, 5); });
        QCOMPARE(shown.chooser->listedColumns(), doc.list("ABDEF"));
    }

    void ticking_data() {
        QTest::addColumn<int>("maxCount");
        QTest::addColumn<QString>("preset");
        // Clicks in order: a letter ticks or unticks that column's box.
        QTest::addColumn<QString>("clicks");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("tick order, not column order") << 100 << ""
                                                      << "DBA"
                                                      << "DBA";
        // D, B and A are ticked in turn; the second click on B takes it out of the middle and
        // leaves D before A.
        QTest::newRow("untick keeps the others' order") << 100 << ""
                                                        << "DBAB"
                                                        << "DA";
        QTest::newRow("limit 1 refuses a second") << 1 << ""
                                                  << "BD"
                                                  << "B";
        // B takes the only place, D is refused, B is unticked, and the second click on D then
        // finds the place free.
        QTest::newRow("limit 1 after unticking") << 1 << ""
                                                 << "BDBD"
                                                 << "D";
        QTest::newRow("limit 2") << 2 << ""
                                 << "ABDE"
                                 << "AB";
        QTest::newRow("preset order kept") << 100 << "DA"
                                           << "B"
                                           << "DAB";
        // C has no box because it holds text only, yet it takes one of the two places, so D is
        // refused.
        QTest::newRow("preset text column counts") << 2 << "CB"
                                                   << "D"
                                                   << "CB";
        // Unticking B leaves C alone and frees one place, which D takes behind it.
        QTest::newRow("preset text column stays") << 2 << "CB"
                                                  << "BD"
                                                  << "CD";
        // The limit applies to new ticks only: both preset ids stay although one is allowed, and A
        // is refused.
        QTest::newRow("preset beyond the limit") << 1 << "BD"
                                                 << "A"
                                                 << "BD";
        // The preset holds B twice. One click on its box removes both copies, since a box can show
        // only ticked or not ticked.
        QTest::newRow("untick removes every copy") << 100 << "BDB"
                                                   << "B"
                                                   << "D";
    }
    void ticking() {
        QFETCH(int, maxCount);
        QFETCH(QString, preset);
        QFETCH(QString, clicks);
        QFETCH(QString, chosen);
        ChooserDocument doc;
        EditingFixture fx(doc.project());
        ShownChooser shown(*fx, maxCount, doc.data.id, doc.list(preset.toStdString()));
        // The boxes need their final place and height before they can be hit, so the clicks wait
        // until the window is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        for (QChar c : clicks) clickBox(shown.chooser, doc.id(c.toLatin1()));
        QCOMPARE(shown.chooser->chosen(), doc.list(chosen.toStdString()));
        // A box shows ticked exactly when its column is chosen.
        for (const Uuid& id : shown.chooser->listedColumns())
            QCOMPARE(shown.chooser->tickBox(id)->isChecked(),
                     chosen.contains(QChar('A' + int(*doc.data.columnIndex(id)))));
    }

    // Builds its window by hand instead of using ShownChooser, because the signal must be
    // connected before the first worksheet is set and the worksheet changes twice before the
    // window is shown.
    void aNewWorksheetEmptiesTheTicksButNotTheFirstShow() {
        ChooserDocument doc;
        EditingFixture fx(doc.project());
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* chooser = new ColumnChooser(*fx, 100, &window);
        layout->addWidget(chooser);
        // Counts only those notifications that leave nothing chosen, starting before the
        // preselection. The later check for 0 therefore covers the opening steps as well as
        // picking the same worksheet again.
        int emptied = 0;
        connect(chooser, &ColumnChooser::chosenChanged, &window, [&] {
            if (chooser->chosen().empty()) ++emptied;
        });
        // The owner's preselection while its dialog opens.
        chooser->setWorksheetID(doc.other.id);
        chooser->setWorksheetID(doc.data.id);
        chooser->setChosen(doc.list("DB"));
        window.setFixedSize(400, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(chooser->chosen(), doc.list("DB"));
        QVERIFY(chooser->tickBox(doc.id('D'))->isChecked());

        // The same worksheet again is no change.
        pickWorksheet(chooser, QStringLiteral("Data"));
        chooser->setWorksheetID(doc.data.id);
        QCOMPARE(chooser->chosen(), doc.list("DB"));
        QCOMPARE(emptied, 0);

        // Another worksheet empties the list, even one with columns of the same names.
        pickWorksheet(chooser, QStringLiteral("Other"));
        QCOMPARE(chooser->worksheetID(), std::optional<Uuid>(doc.other.id));
        QVERIFY(chooser->chosen().empty());
        QCOMPARE(emptied, 1);
        // This is the column named B in Other. It has an id of its own, so the B chosen in Data
        // does not carry over and the click ticks a fresh box.
        clickBox(chooser, doc.other.columns[1].id);
        QCOMPARE(chooser->chosen(), std::vector<Uuid>{doc.other.columns[1].id});
        // The owner's change empties it too once on screen.
        chooser->setWorksheetID(doc.data.id);
        QVERIFY(chooser->chosen().empty());
        QCOMPARE(chooser->worksheetPicker()->currentText(), QStringLiteral("Data"));
    }

    void theColumnPickerOffersADashThenColumns() {
        ChooserDocument doc;
        ColumnPicker picker(QStringLiteral("Response"), nullptr);
        QCOMPARE(picker.title(), QStringLiteral("Response"));
        // Without a worksheet the dash is the only entry; it stands for no selection and is the
        // current one.
        QCOMPARE(entries(&picker), QStringList({"—"}));
        QCOMPARE(picker.currentIndex(), 0);

        picker.setWorksheet(doc.data);
        // Unlike the tick list, the picker labels B with its long name and not with its comment. C
        // and F are missing here for lack of numbers.
        QCOMPARE(entries(&picker), QStringList({"—", "A  Time", "B  Absorbance", "D  D", "E  Names"}));
        int picked = 0;
        connect(&picker, &ColumnPicker::selectionPicked, &picker, [&] { ++picked; });
        // Index 2 is B because the dash takes index 0 and A index 1. As in pickWorksheet,
        // activated is sent by hand, and only one pick may be reported for the two calls.
        picker.setCurrentIndex(2);
        emit picker.activated(2);
        QCOMPARE(picker.selection(), std::optional<Uuid>(doc.id('B')));
        QCOMPARE(picked, 1);

        // Another worksheet leaves the selection alone; nothing shows as chosen there.
        picker.setWorksheet(doc.other);
        QCOMPARE(picker.selection(), std::optional<Uuid>(doc.id('B')));
        // Other has a column named B too, but the selection is matched by id. The index is -1 and
        // not 0, because the dash would claim that nothing is selected while B's id is still kept.
        QCOMPARE(picker.currentIndex(), -1);
        picker.setWorksheet(std::nullopt);
        QCOMPARE(entries(&picker), QStringList({"—"}));
        QCOMPARE(picker.selection(), std::optional<Uuid>(doc.id('B')));

        picker.setWorksheet(doc.data);
        // The kept id is found again once Data is back, so B shows as chosen without a new pick.
        // Picking the dash is what clears the selection.
        QCOMPARE(picker.currentIndex(), 2);
        picker.setCurrentIndex(0);
        emit picker.activated(0);
        QCOMPARE(picker.selection(), std::optional<Uuid>());

        // Factor pickers offer every column that is not empty, text columns too.
        ColumnPicker factor(QStringLiteral("Factor A"), nullptr, ColumnPicker::Offer::nonEmpty);
        factor.setWorksheet(doc.data);
        // C joins the entries because its texts make it not empty, while F still stays out as it
        // has no cells.
        QCOMPARE(entries(&factor), QStringList({"—", "A  Time", "B  Absorbance", "C  Names", "D  D", "E  Names"}));
    }
};

LUMETRAX_TEST_MAIN(ColumnChooserTest)

}  // namespace column_chooser_test

#include "ColumnChooserTest.moc"
