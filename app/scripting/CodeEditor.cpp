// The script window's code editor.
#include "app/scripting/CodeEditor.hpp"

#include <QFontDatabase>
#include <QTextCursor>
#include <QTextDocument>

namespace lumetrax {

QFont CodeEditor::monospacedFont(double points) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(points);
    font.setWeight(QFont::Normal);
    return font;
}

CodeEditor::CodeEditor(QWidget* parent) : QPlainTextEdit(parent) {
    setObjectName(QStringLiteral("codeEditor"));
    const QFont font = monospacedFont(fontPointSize);
    setFont(font);
    document()->setDefaultFont(font);
    document()->setDocumentMargin(inset);
    setUndoRedoEnabled(true);
    // Code is not prose: no predictive or corrected input from an input method either.
    setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhPreferLatin);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!replacing_) emit edited(toPlainText());
    });
}

void CodeEditor::setText(const QString& text) {
    if (toPlainText() == text) return;
    // One edit step, so that Undo brings back what a loaded example or file replaced.
    replacing_ = true;
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    cursor.endEditBlock();
    replacing_ = false;
    moveCursor(QTextCursor::Start);
}

}  // namespace lumetrax
