// The 3D view editor on real widgets: a graph without stored settings shows the standard view and
// stays clean until the first edit, which stores the whole view; angle labels drop the fraction;
// the slider ranges; box ratios and toggles; the Z title and range; and the standard views as two
// writes in one undo step.
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>

#include "InspectorTestSupport.hpp"
#include "app/inspectors/View3DEditor.hpp"
#include "app/state/EditingFixture.hpp"
#include "support/PaneHost.hpp"
#include "support/QtTestMain.hpp"
#include "support/ReviewFolder.hpp"

namespace view3d_editor_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// By default the graph carries no view at all, which is different from carrying one with standard
// values. Tests that need a particular starting angle pass a view in.
Project surfaceProject(std::optional<View3D> view = std::nullopt) {
    Project p;
    Graph g = makeGraph("Graph1");
    PlotSpec plot = makePlot();
    plot.kind = PlotKind::surface3D;
    g.plots.push_back(plot);
    g.view3D = view;
    p.graphs.push_back(g);
    return p;
}

// Looks the graph up anew on each call, so the result reflects the latest edit. Its view3D may be
// empty; dereference it only after an edit has stored one or when surfaceProject was given one.
const Graph& graphOf(const EditingFixture& f) {
    return f.project().graphs.front();
}

}  // namespace

class View3DEditorTest : public QObject {
    Q_OBJECT

private slots:
    void standardViewShownWithoutStoring() {
        EditingFixture f(surfaceProject());
        View3DEditor editor(*f, graphOf(f).id);
        QCOMPARE(sectionTitles(editor), QStringList({"3D View"}));
        QCOMPARE(control<QLabel>(editor, "rotationLabel")->text(), QString("Rotation: -55°"));
        QCOMPARE(control<QLabel>(editor, "tiltLabel")->text(), QString("Tilt: 25°"));
        QCOMPARE(control<QLineEdit>(editor, "aspectX")->text(), localNumber(1));
        QCOMPARE(control<QLineEdit>(editor, "aspectY")->text(), localNumber(1));
        QCOMPARE(control<QLineEdit>(editor, "aspectZ")->text(), localNumber(0.75));
        QVERIFY(control<QCheckBox>(editor, "showWalls")->isChecked());
        QVERIFY(control<QCheckBox>(editor, "showColorBar")->isChecked());
        QVERIFY(control<QCheckBox>(editor, "autoZ")->isChecked());
        QVERIFY(!control<QLineEdit>(editor, "zFrom"));
        endTurn();
        QVERIFY(!f->isDirty());
        QCOMPARE(f.steps(), std::size_t(0));
        QVERIFY(!graphOf(f).view3D);

        // The Z range shows the standard 0 … 1 once automatic is off; that edit stores the view.
        control<QCheckBox>(editor, "autoZ")->click();
        QCOMPARE(control<QLineEdit>(editor, "zFrom")->text(), localNumber(0));
        QCOMPARE(control<QLineEdit>(editor, "zTo")->text(), localNumber(1));
        QVERIFY(graphOf(f).view3D);
        // A default View3D with one changed field is the whole expectation, so the equality check
        // also proves that the edit stored the standard values for everything else and not just
        // the flag that was clicked.
        View3D expected;
        expected.zAxis.autoScale = false;
        QCOMPARE(*graphOf(f).view3D, expected);
        // No turn has ended since the click on the automatic box, so switching it off and typing
        // 250 are counted below as one undo step.
        typeInto(control<QLineEdit>(editor, "zTo"), localNumber(250));
        QCOMPARE(graphOf(f).view3D->zAxis.max, 250.0);
        endTurn();
        QCOMPARE(f.steps(), std::size_t(1));
    }

    void topStoresACompleteView() {
        EditingFixture f(surfaceProject());
        View3DEditor editor(*f, graphOf(f).id);
        control<QPushButton>(editor, "top")->click();
        endTurn();
        View3D expected;
        expected.azimuth = 0;
        // The view from above stops at 89 degrees, the same limit the tilt slider has, so the
        // button never stores an angle the slider cannot show.
        expected.elevation = 89;
        QCOMPARE(graphOf(f).view3D, std::optional<View3D>(expected));
        QCOMPARE(f.steps(), std::size_t(1));
        // Time is moved on between the presses so that they are not merged: three buttons give
        // three steps.
        f.state.advance(2);
        control<QPushButton>(editor, "front")->click();
        endTurn();
        QCOMPARE(graphOf(f).view3D->azimuth, 0.0);
        QCOMPARE(graphOf(f).view3D->elevation, 0.0);
        f.state.advance(2);
        control<QPushButton>(editor, "defaultView")->click();
        endTurn();
        QCOMPARE(graphOf(f).view3D->azimuth, -55.0);
        QCOMPARE(graphOf(f).view3D->elevation, 25.0);
        QCOMPARE(f.steps(), std::size_t(3));
        // Both angles of one button undo together.
        f->undo();
        QCOMPARE(graphOf(f).view3D->azimuth, 0.0);
        QCOMPARE(graphOf(f).view3D->elevation, 0.0);
    }

    // The fraction is cut off towards zero, not rounded or floored: 120.9 gives 120 rather than
    // 121, and -55.7 gives -55 rather than -56. For -0.4 the result must be a plain 0 without a
    // minus sign.
    void angleLabels_data() {
        QTest::addColumn<double>("degrees");
        QTest::addColumn<QString>("label");
        QTest::newRow("-55.7") << -55.7 << "Rotation: -55°";
        QTest::newRow("120.9") << 120.9 << "Rotation: 120°";
        QTest::newRow("-0.4") << -0.4 << "Rotation: 0°";
        QTest::newRow("180") << 180.0 << "Rotation: 180°";
    }
    void angleLabels() {
        QFETCH(double, degrees);
        QFETCH(QString, label);
        QCOMPARE(View3DEditor::angleLabel("Rotation", degrees), label);
    }

    void slidersCoverTheirRanges() {
        View3D view;
        view.azimuth = 120.9;
        EditingFixture f(surfaceProject(view));
        View3DEditor editor(*f, graphOf(f).id);
        // Checked before any slider moves: the label comes from the stored 120.9, and showing it
        // must not depend on which slider position lies nearest.
        QCOMPARE(control<QLabel>(editor, "rotationLabel")->text(), QString("Rotation: 120°"));
        auto* rotation = control<ScaledSlider>(editor, "rotation");
        auto* tilt = control<ScaledSlider>(editor, "tilt");
        // Both ends are compared exactly, so the lowest and highest positions have to map onto the
        // limits themselves: -180 and 180 for rotation, -89 and 89 for tilt.
        rotation->setValue(rotation->minimum());
        QCOMPARE(graphOf(f).view3D->azimuth, -180.0);
        rotation->setValue(rotation->maximum());
        QCOMPARE(graphOf(f).view3D->azimuth, 180.0);
        tilt->setValue(tilt->minimum());
        QCOMPARE(graphOf(f).view3D->elevation, -89.0);
        tilt->setValue(tilt->maximum());
        QCOMPARE(graphOf(f).view3D->elevation, 89.0);
        QCOMPARE(control<QLabel>(editor, "tiltLabel")->text(), QString("Tilt: 89°"));
    }

    void ratiosTogglesAndTitle() {
        EditingFixture f(surfaceProject());
        View3DEditor editor(*f, graphOf(f).id);
        // A negative ratio is stored as typed; the field refuses text that is not a number but
        // sets no lower limit. This edit also has to come first, because it stores the view that
        // the aspectX check then dereferences.
        typeInto(control<QLineEdit>(editor, "aspectZ"), localNumber(-2));
        QCOMPARE(graphOf(f).view3D->aspectZ, -2.0);
        typeInto(control<QLineEdit>(editor, "aspectX"), "x");
        QCOMPARE(graphOf(f).view3D->aspectX, 1.0);
        control<QCheckBox>(editor, "showWalls")->click();
        control<QCheckBox>(editor, "showColorBar")->click();
        QTest::keyClicks(control<QLineEdit>(editor, "zTitle"), "Counts");
        // The reference is taken after the last edit, since an earlier one could be left pointing
        // at a view that has been replaced. The untouched azimuth of -55 shows that later edits
        // build on the stored view.
        const View3D& v = *graphOf(f).view3D;
        QVERIFY(!v.showWalls && !v.showColorBar);
        QCOMPARE(v.zAxis.title, std::string("Counts"));
        QCOMPARE(v.azimuth, -55.0);
        endTurn();
        QCOMPARE(f.steps(), std::size_t(1));
    }

    void picture() {
        EditingFixture f(surfaceProject());
        View3DEditor editor(*f, graphOf(f).id);
        // Automatic is switched off so that the picture includes the two range fields, which are
        // otherwise not there.
        control<QCheckBox>(editor, "autoZ")->click();
        PaneHost window(editor, QSize(310, 420));
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QVERIFY(editor.grab().save(lumetrax::testing::reviewPath("lumetrax-3d-view-editor.png")));
    }
};

LUMETRAX_TEST_MAIN(View3DEditorTest)

}  // namespace view3d_editor_test

#include "View3DEditorTest.moc"
