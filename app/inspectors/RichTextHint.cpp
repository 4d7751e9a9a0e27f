// The label-markup hint.
#include "app/inspectors/RichTextHint.hpp"

#include "app/localization/L10n.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

RichTextHint::RichTextHint(AppState& state, QWidget* parent) : QLabel(parent), state_(state) {
    setObjectName(QStringLiteral("richTextHint"));
    setWordWrap(true);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    setFont(small);
    setForegroundRole(QPalette::PlaceholderText);
    // The label itself is the receiver, so the connection ends when it is destroyed.
    connect(&state_, &AppState::languageChanged, this, &RichTextHint::showText);
    showText();
}

// The string is built on the first call and lives until the program ends, so the returned
// reference stays valid for callers who keep it.
const QString& RichTextHint::key() {
    static const QString text = QString::fromUtf8(
        "Formatting: \\+(2) superscript, \\-(2) subscript, \\g(a) Greek α, \\b( ) bold, \\i( ) italic.");
    return text;
}

// Looks the text up afresh for the language now resolved.
void RichTextHint::showText() {
    setText(L10n::text(key(), state_.language().resolved()));
}

}  // namespace lumetrax
