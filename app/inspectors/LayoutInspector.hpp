// LayoutInspector: the side pane that edits one page layout. The section "Multi-Panel Figure"
// holds the page as a whole (name, arrangement, rows and columns, page size, journal width,
// font size, linked X axes, spacing, panel letters); a grid page adds "Panels", one graph picker
// per cell; a freeform page adds "Graphs on the Page" and, for the selected item, "Selected
// Graph" (LayoutInspectorFreeform.cpp). It holds no document data: it reads the layout through
// the state's layout binding and writes every change back through it or a layout action. When the
// project or the selected cell change it refills its controls where they are, so that a control
// stays under the pointer from one click to the next; only a section whose controls themselves
// change (the cells of the grid, the items of a free page, the graphs to choose from) is built
// again, in its place. The language builds the whole form again.
#pragma once

#include <QScrollArea>
#include <QString>

#include "app/inspectors/InspectorControls.hpp"
#include "app/localization/L10n.hpp"
#include "core/model/FigureLayout.hpp"
#include "core/model/Uuid.hpp"

class QFormLayout;
class QVBoxLayout;

namespace lumetrax {

class AppState;
struct JournalPreset;

class LayoutInspector : public QScrollArea {
    Q_OBJECT
public:
    LayoutInspector(AppState& state, Uuid layoutID, QWidget* parent = nullptr);

    const Uuid& layoutID() const { return layoutID_; }
    // Builds the form again from the current document.
    void rebuild();
    // Refills the controls from the current document; builds again, in place, only the sections
    // whose controls changed.
    void refresh();

    // The layout at a journal's column width: the height keeps the page's aspect ratio to the
    // nearest 0.1 cm (halves away from zero) and free items scale with the width. A page without
    // width counts as 0.1 cm wide.
    static FigureLayout withJournalWidth(FigureLayout layout, double widthCM);
    // The grid size shown and stepped: a count from a file is taken within 0 … 6.
    static std::int64_t shownCount(std::int64_t count);

private:
    // What decides the controls of the section "Multi-Panel Figure", and of the sections below it.
    QString figureShape() const;
    QString lowerShape() const;
    // Puts a newly built section (or the sections below the first) in place of the one at that
    // place of the form.
    void replaceSection(QWidget*& section, QWidget* built);
    QWidget* buildFigureSection(const FigureLayout& layout, bool freeform, Lang lang);
    QWidget* buildLowerSections(const FigureLayout& layout, bool freeform, Lang lang);
    void addPanelsSection(QVBoxLayout* form, const FigureLayout& layout, Lang lang);
    // The sections of freeform pages, in LayoutInspectorFreeform.cpp.
    void addFreeformSections(QVBoxLayout* form, const FigureLayout& layout, Lang lang);

    FigureLayout current() const;
    void write(const FigureLayout& layout);
    // Reads the layout, lets `edit` change it and writes it back.
    template <class Edit>
    void change(Edit edit) {
        FigureLayout layout = current();
        edit(layout);
        write(layout);
    }
    void setGridCount(bool rows, double value);

    AppState& state_;
    Uuid layoutID_;
    QWidget* form_;
    QVBoxLayout* column_;
    QWidget* figure_ = nullptr;
    QWidget* lower_ = nullptr;  // the sections below "Multi-Panel Figure", together
    QString figureShape_;
    QString lowerShape_;
    FieldBindings figureFields_;
    FieldBindings lowerFields_;
};

}  // namespace lumetrax
