// RichTextHint: the one-line reminder of the label markup shown under the text fields whose text
// is drawn as a marked-up label (graph title, axis title, annotation text). It follows a change of
// the interface language at once.
#pragma once

#include <QLabel>

namespace lumetrax {

class AppState;

class RichTextHint : public QLabel {
    Q_OBJECT
public:
    explicit RichTextHint(AppState& state, QWidget* parent = nullptr);

    // The English text, which is also the key of the string tables.
    static const QString& key();

private:
    void showText();
    AppState& state_;
};

}  // namespace lumetrax
