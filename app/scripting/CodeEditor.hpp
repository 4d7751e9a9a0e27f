// CodeEditor: the plain-text editor of the script window. Monospaced, no rich text and no
// automatic corrections, so what the user types reaches the script unchanged; it keeps its own
// undo history. Bound to a text kept elsewhere: setText replaces the content only when it
// differs, so the echo of the user's own typing leaves the cursor and the undo history alone.
#pragma once

#include <QPlainTextEdit>

namespace lumetrax {

class CodeEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr double fontPointSize = 12.5;
    static constexpr int inset = 6;

    explicit CodeEditor(QWidget* parent = nullptr);

    // The system's fixed-pitch font at the size, regular weight.
    static QFont monospacedFont(double points);

    // The bound value changed: the content becomes `text` unless it already is.
    void setText(const QString& text);

signals:
    // The content changed (typing, pasting, undo); carries the whole text.
    void edited(const QString& text);

private:
    bool replacing_ = false;
};

}  // namespace lumetrax
