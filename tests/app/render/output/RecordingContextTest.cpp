// The recording context: every call kept in order with its arguments, looked up by kind, and
// replayed into another context as if the drawer had drawn there.
#include <QtTest>

#include "app/render/output/DrawingCases.hpp"
#include "app/render/output/RecordingContext.hpp"
#include "app/render/output/SVGContext.hpp"
#include "support/QtTestMain.hpp"

namespace recording_context_test {

using namespace lumetrax;
using namespace lumetrax::testing;

class RecordingContextTest : public QObject {
    Q_OBJECT
private slots:
    void keepsCallsInOrder() {
        RecordingContext r;
        r.saveGState();
        r.setLineDash(1, {4, 2});
        r.addLines({{0, 0}, {1, 1}});
        r.addPath(Path::Builder().move({1, 2}).addCurve({3, 4}, {5, 6}, {7, 8}).build());
        r.drawImage(RGBAImage(1, 1, {1, 2, 3, 4}), {0, 0, 2, 2}, true);
        r.restoreGState();
        QCOMPARE(r.calls().size(), std::size_t(6));
        QVERIFY(std::holds_alternative<RecordingContext::SaveGState>(r.calls().front()));
        QVERIFY(std::holds_alternative<RecordingContext::RestoreGState>(r.calls().back()));
        auto dashes = r.callsOf<RecordingContext::SetLineDash>();
        QCOMPARE(dashes.size(), std::size_t(1));
        QVERIFY(dashes[0] == (RecordingContext::SetLineDash{1, {4, 2}}));
        auto paths = r.callsOf<RecordingContext::AddPath>();
        QVERIFY(paths[0] ==
                RecordingContext::AddPath{Path::Builder().move({1, 2}).addCurve({3, 4}, {5, 6}, {7, 8}).build()});
        QVERIFY(!(paths[0] == RecordingContext::AddPath{Path::Builder().move({1, 2}).build()}));
        auto images = r.callsOf<RecordingContext::DrawImage>();
        QVERIFY(images[0] == (RecordingContext::DrawImage{RGBAImage(1, 1, {1, 2, 3, 4}), {0, 0, 2, 2}, true}));
        QVERIFY(!(images[0] == (RecordingContext::DrawImage{RGBAImage(1, 1, {1, 2, 3, 5}), {0, 0, 2, 2}, true})));
        r.clear();
        QVERIFY(r.calls().empty());
    }

    // Every drawing case recorded and replayed into the SVG writer gives the document drawn
    // directly: the recording loses nothing of any call.
    void replayGivesTheSameDrawing() {
        FixedTextService fixed;
        for (const DrawingCase& c : drawingCases()) {
            RecordingContext recording;
            c.draw(recording);
            SVGContext replayed(c.size, fixed);
            recording.replay(replayed);
            QCOMPARE(QString::fromStdString(replayed.document(c.metadata)), QString::fromStdString(c.expected));
        }
    }
};

LUMETRAX_TEST_GUILESS_MAIN(RecordingContextTest)

}  // namespace recording_context_test

#include "RecordingContextTest.moc"
