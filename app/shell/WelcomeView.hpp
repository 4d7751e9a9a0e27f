// WelcomeView: the page shown while nothing is open: an invitation to drop or paste data, with
// buttons to import data files, paste from the clipboard or start an empty worksheet.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace lumetrax {

class AppState;

class WelcomeView : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeView(AppState& state, QWidget* parent = nullptr);

    // Reads the language again.
    void refresh();

    QPushButton* importButton() const { return import_; }
    QPushButton* pasteButton() const { return paste_; }
    QPushButton* newWorksheetButton() const { return newWorksheet_; }
    QString invitationText() const;

private:
    AppState& state_;
    QLabel* invitation_;
    QPushButton* import_;
    QPushButton* paste_;
    QPushButton* newWorksheet_;
};

}  // namespace lumetrax
