// SheetFrame: the window every sheet of the analysis dialogs is built in. A fixed-size dialog with
// a 20 pt margin, the bold title on top, one column of content aligned to the leading edge with
// 14 pt between its parts, and a closing row of buttons: leading buttons, a flexible space, then
// the cancel button (Escape) and the confirming button (Return, only while it is enabled). Its
// fixed texts go through the interface language of the state it was made for.
#pragma once

#include <QDialog>
#include <QSize>
#include <QString>

#include "app/localization/L10n.hpp"

class QFormLayout;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace lumetrax {

class AppState;

class SheetFrame : public QDialog {
    Q_OBJECT

public:
    static constexpr int margin = 20;
    static constexpr int spacing = 14;

    // A sheet of exactly `size` points titled with the looked-up `titleKey`.
    SheetFrame(AppState& state, QSize size, const QString& titleKey, QWidget* parent);

    AppState& state() const { return state_; }
    // The display language and the look-up of a fixed text in it.
    Lang lang() const;
    QString text(const QString& key) const;

    QLabel* titleLabel() const { return title_; }
    // The column between the title and the buttons; parts added here are spaced by 14 pt.
    QVBoxLayout* content() const { return content_; }

    // The closing row. Leading buttons come first, left to right; the cancel and confirming
    // buttons end the row. None of them takes Return by focus: only the confirming one does.
    QPushButton* addLeadingButton(const QString& key);
    // A note or other part at the start of the closing row, before the flexible space.
    void addLeadingWidget(QWidget* widget);
    QPushButton* setCancelButton(const QString& key);
    QPushButton* setConfirmButton(const QString& key);
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* confirmButton() const { return confirm_; }

    // The parts sheets are made of, in the fonts and colours every sheet uses.
    // A form in the grouped style: a framed panel holding a two-column form.
    static QFrame* groupedForm(QFormLayout*& form, QWidget* parent);
    // Notes and hints: caption font, secondary colour, wrapped.
    static QLabel* caption(const QString& text, QWidget* parent);
    static QLabel* headline(const QString& text, QWidget* parent);
    static void useCaptionFont(QWidget* widget);
    static void useSecondaryColour(QWidget* widget);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPushButton* makeButton(const QString& key);

    AppState& state_;
    QLabel* title_;
    QVBoxLayout* content_;
    QHBoxLayout* leading_;
    QHBoxLayout* trailing_;
    QPushButton* cancel_ = nullptr;
    QPushButton* confirm_ = nullptr;
};

}  // namespace lumetrax
