// BoundPane: the frame of an inspector pane that keeps no copy of the document. The pane builds
// its form from the document once; when the project changes it only refills the controls through
// its field bindings (signals blocked, rows kept, the field being typed in keeping its focus and
// cursor) unless the form's shape — which sections and controls it holds — has changed, and it
// builds the form again when the interface language changes.
#pragma once

#include <utility>
#include <vector>

#include <QString>
#include <QWidget>

#include "app/inspectors/InspectorControls.hpp"
#include "app/localization/L10n.hpp"

class QVBoxLayout;

namespace lumetrax {

class AppState;

class BoundPane : public QWidget {
    Q_OBJECT
public:
    // Builds the form again from the current document.
    void rebuild();
    // Refills the controls, or rebuilds when the shape changed.
    void refresh();

protected:
    BoundPane(AppState& state, QWidget* parent);
    // Call at the end of the derived constructor.
    void start();

    // What decides the form's sections and controls.
    virtual QString shape() const = 0;
    virtual void build(QVBoxLayout* form, Lang lang) = 0;

    // The localised text of a key in the current interface language.
    QString loc(const char* english) const;
    Lang lang() const;
    // The entries of a line-style picker: each style's localised name and its value.
    std::vector<std::pair<QString, int>> lineStyleEntries() const;

    AppState& state_;
    FieldBindings fields_;

private:
    QWidget* content_ = nullptr;
    QString builtShape_;
};

}  // namespace lumetrax
