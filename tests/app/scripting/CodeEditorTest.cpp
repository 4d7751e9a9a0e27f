// The code editor: its font and inset, characters kept as typed, pasted styled text arriving as
// plain text, and the binding: the same text leaves cursor and undo alone, another text
// replaces the content as one undoable step, and only the user's edits are reported.
#include <QClipboard>
#include <QFontDatabase>
#include <QMimeData>
#include <QSignalSpy>
#include <QtTest>

#include "app/scripting/CodeEditor.hpp"
#include "support/QtTestMain.hpp"

namespace code_editor_test {

using namespace lumetrax;

class CodeEditorTest : public QObject {
    Q_OBJECT

private slots:
    void fontAndInset() {
        CodeEditor editor;
        QCOMPARE(editor.font().pointSizeF(), 12.5);
        QCOMPARE(editor.font().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
        const QFontMetricsF metrics(editor.font());
        QCOMPARE(metrics.horizontalAdvance('i'), metrics.horizontalAdvance('W'));
        QCOMPARE(editor.document()->documentMargin(), 6.0);
        QVERIFY(editor.isUndoRedoEnabled());
    }

    void typedCharactersStay() {
        CodeEditor editor;
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QSignalSpy edited(&editor, &CodeEditor::edited);
        const QString typed = "const s = \"a\" + 'b'; // -- x... (c) teh";
        QTest::keyClicks(&editor, typed);
        QCOMPARE(editor.toPlainText(), typed);
        QVERIFY(!edited.isEmpty());
        QCOMPARE(edited.last().at(0).toString(), typed);
    }

    void pastedStyledTextIsPlain() {
        CodeEditor editor;
        auto* clip = new QMimeData;
        clip->setHtml("<b>bold</b> <span style='color:red'>red</span>");
        clip->setText("bold red");
        QGuiApplication::clipboard()->setMimeData(clip);
        editor.paste();
        QCOMPARE(editor.toPlainText(), QString("bold red"));
        QTextCursor cursor(editor.document());
        cursor.movePosition(QTextCursor::End);
        QVERIFY(!cursor.charFormat().font().bold());
        QCOMPARE(cursor.charFormat().foreground().style(), Qt::NoBrush);
    }

    void bindingKeepsCursorOnEcho() {
        CodeEditor editor;
        QSignalSpy edited(&editor, &CodeEditor::edited);
        editor.setText("let a = 1;\nlet b = 2;");
        QCOMPARE(edited.count(), 0);  // a replacement from outside is not an edit
        editor.moveCursor(QTextCursor::End);
        editor.insertPlainText("\nlet c");
        QCOMPARE(edited.count(), 1);
        const int position = editor.textCursor().position();
        // The echo of the user's own edit: nothing happens.
        editor.setText(edited.last().at(0).toString());
        QCOMPARE(editor.textCursor().position(), position);
        QVERIFY(editor.document()->isUndoAvailable());
        editor.undo();
        QCOMPARE(editor.toPlainText(), QString("let a = 1;\nlet b = 2;"));
    }

    void outsideReplacementIsOneUndoStep() {
        CodeEditor editor;
        editor.setText("first");
        editor.setText("second\nscript");
        QCOMPARE(editor.toPlainText(), QString("second\nscript"));
        QCOMPARE(editor.textCursor().position(), 0);
        editor.undo();
        QCOMPARE(editor.toPlainText(), QString("first"));
    }
};

LUMETRAX_TEST_MAIN(CodeEditorTest)

}  // namespace code_editor_test

#include "CodeEditorTest.moc"
