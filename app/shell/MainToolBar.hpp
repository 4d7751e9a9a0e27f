// MainToolBar: the main window's tool bar: Import Data…, the Plot and Analysis menus, Export
// Graph… (enabled only while there is a page to export), the script window and the inspector
// switch. Each item shows its text with a symbol and repeats the text as its tooltip; the texts
// follow the interface language.
#pragma once

#include <functional>

#include "app/shell/CachedToolBar.hpp"
#include "app/shell/ShellServices.hpp"

class QAction;
class QMenu;
class QToolButton;

namespace lumetrax {

class AppState;

class MainToolBar : public CachedToolBar {
    Q_OBJECT
public:
    using OpenWindow = std::function<void(const QString& identifier)>;

    MainToolBar(AppState& state, ShellServices services, OpenWindow openWindow, QWidget* parent = nullptr);

    QAction* importAction() const { return import_; }
    QToolButton* plotButton() const { return plotButton_; }
    QToolButton* analysisButton() const { return analysisButton_; }
    QMenu* plotMenu() const { return plotMenu_; }
    QMenu* analysisMenu() const { return analysisMenu_; }
    QAction* exportAction() const { return export_; }
    QAction* scriptAction() const { return script_; }
    QAction* inspectorAction() const { return inspector_; }

private:
    QAction* addItem(const char* key, const char* symbol, const char* name);
    QToolButton* addMenuItem(const char* key, const char* symbol, const char* name, QMenu* menu);
    QAction* addMenuEntry(QMenu* menu, const char* key, std::function<void()> action);
    void buildPlotMenu();
    void buildAnalysisMenu();
    void retitle();
    void updateExportEnabled();

    AppState& state_;
    ShellServices services_;
    OpenWindow openWindow_;
    QAction* import_;
    QToolButton* plotButton_;
    QToolButton* analysisButton_;
    QMenu* plotMenu_;
    QMenu* analysisMenu_;
    QAction* export_;
    QAction* script_;
    QAction* inspector_;
};

}  // namespace lumetrax
