// LayoutInspector: the side pane that edits one page layout. The section "Multi-Panel Figure"
// holds the page as a whole (name, arrangement, rows and columns, page size, journal width,
// font size, linked X axes, spacing, panel letters); a grid page adds "Panels", one graph picker
// per cell; a freeform page adds "Graphs on the Page" and, for the selected item, "Selected
// Graph" (LayoutInspectorFreeform.cpp). It holds no document data: it reads the layout through
// the state's layout binding and writes every change back through it or a layout action, and is
// rebuilt whenever the project, the language or the selected cell change.
#pragma once

#include <QScrollArea>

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

    // The layout at a journal's column width: the height keeps the page's aspect ratio to the
    // nearest 0.1 cm (halves away from zero) and free items scale with the width. A page without
    // width counts as 0.1 cm wide.
    static FigureLayout withJournalWidth(FigureLayout layout, double widthCM);
    // The grid size shown and stepped: a count from a file is taken within 0 … 6.
    static std::int64_t shownCount(std::int64_t count);

private:
    QWidget* buildForm();
    void addFigureSection(QVBoxLayout* form, const FigureLayout& layout, bool freeform, Lang lang);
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
    // Typing in the name field writes at every key; the form stays as it is meanwhile, so that
    // the field being typed in is not rebuilt under the cursor.
    bool typingName_ = false;
};

}  // namespace lumetrax
