// HelpWindowView: the content of the help window: the manual filling the window and a tool bar
// with Contents (back to the top), Save Manual as PDF… (only when the build has the PDF) and the
// search field, whose Return searches the manual for the next match. The view follows the
// state's help anchor request and the interface language.
#pragma once

#include <cstdint>

#include <QWidget>

class QAction;
class QLineEdit;
class QToolBar;

namespace lumetrax {

class AppState;
class ManualWebView;

class HelpWindowView : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindowView(AppState& state, QWidget* parent = nullptr);

    ManualWebView* manual() const { return manual_; }
    QToolBar* toolBar() const { return toolBar_; }
    QAction* contentsAction() const { return contents_; }
    QAction* savePDFAction() const { return savePDF_; }
    QLineEdit* searchField() const { return search_; }

private:
    void updateManual();
    void retitle();

    AppState& state_;
    std::int64_t searchRequest_ = 0;
    ManualWebView* manual_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QAction* contents_ = nullptr;
    QAction* savePDF_ = nullptr;
    QLineEdit* search_ = nullptr;
};

}  // namespace lumetrax
