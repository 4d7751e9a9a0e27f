// PlotSetupModel: the choices of the plot set-up sheet and what follows from them, without any
// widget: the worksheet, the plot kind, the checked Y columns, the second-Y flag, "Add to the
// current graph" and the graph template, the lists derived from the project at every read, and
// the "Plot" action. Made afresh for each plot request; the project is never edited here, only
// through the state's actions.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <vector>

#include <QString>

#include "app/state/PlotRequest.hpp"
#include "core/model/Uuid.hpp"

namespace lumetrax {

class AppState;
struct Worksheet;

class PlotSetupModel {
public:
    // One row of the worksheet picker.
    struct WorksheetEntry {
        Uuid id;
        QString name;
    };
    // One row of the Y-column list: the column's id and the two lines of its label.
    struct ColumnEntry {
        Uuid id;
        QString title;  // "<short>(Y)  <long name, else short name>"
        QString xLine;  // "X = <short>  <long name, else short name>", or the looked-up "X = row number"
    };
    // One entry of the template picker; the first has no id.
    struct TemplateEntry {
        std::optional<Uuid> id;
        QString label;
    };

    PlotSetupModel(AppState& state, PlotRequest request);

    // Runs once when the sheet comes on screen: the request's kind and second-Y flag, the worksheet
    // selected in the navigator (else the first candidate), the checks of preselect(), then the
    // listed columns selected in the worksheet grid in their place when there are any.
    void setup();
    // Checks every non-empty Y column of the chosen worksheet (none without one).
    void preselect();

    // ---- Choices ----
    const PlotRequest& request() const { return request_; }
    const std::optional<Uuid>& worksheetID() const { return worksheetID_; }
    // A change from one worksheet to another replaces the checks by preselect(); the first
    // assignment (from none) keeps them.
    void setWorksheetID(std::optional<Uuid> id);
    const std::set<Uuid>& chosen() const { return chosen_; }
    bool isChecked(const Uuid& columnID) const { return chosen_.count(columnID) > 0; }
    void setChecked(const Uuid& columnID, bool on);
    PlotKind kind() const { return kind_; }
    void setKind(PlotKind kind) { kind_ = kind; }
    bool doubleY() const { return doubleY_; }
    void setDoubleY(bool on) { doubleY_ = on; }
    bool addToCurrent() const { return addToCurrent_; }
    void setAddToCurrent(bool on) { addToCurrent_ = on; }
    const std::optional<Uuid>& templateID() const { return templateID_; }
    void setTemplateID(std::optional<Uuid> id) { templateID_ = std::move(id); }

    // ---- Derived from the project at every call ----
    // The worksheets that hold data, in project order.
    std::vector<WorksheetEntry> candidates() const;
    // The candidate the choice names; none when it names none.
    const Worksheet* selectedWorksheet() const;
    // The non-empty Y columns of the selected worksheet, in column order.
    std::vector<ColumnEntry> listedColumns() const;
    // Whether the sheet offers "Add to the current graph": while there is an active graph.
    bool offersAddToCurrent() const;
    // Whether the template picker shows: some template exists and the plots go into a new graph.
    bool showsTemplatePicker() const;
    std::vector<TemplateEntry> templateEntries() const;
    // The form's height in points: 165 without an active graph, 200 with one, plus 36 when the
    // library holds a template.
    int formHeight() const;
    // The kinds that offer the second-Y toggle; every other kind shows a hint in its place.
    static bool offersDoubleY(PlotKind kind);
    // The looked-up hint for the kind; empty for the kinds with the toggle.
    QString hint() const;
    static QString hintKey(PlotKind kind);
    // "Plot" is enabled while some column is checked.
    bool canPlot() const { return !chosen_.empty(); }

    // ---- Actions ----
    // "Plot": nothing (and false) without a selected worksheet; otherwise `close` is called, the
    // plots are made from the checked columns in column order, and the graph that received them
    // is styled with the picked template, or with the starred default when it is a new graph of
    // a kind that is not 3D. A graph that received no new plots is never restyled.
    bool plot(const std::function<void()>& close);

private:
    QString text(const QString& key) const;

    AppState& state_;
    PlotRequest request_;
    std::optional<Uuid> worksheetID_;
    std::set<Uuid> chosen_;
    PlotKind kind_ = PlotKind::line;
    bool doubleY_ = false;
    bool addToCurrent_ = false;
    std::optional<Uuid> templateID_;
};

}  // namespace lumetrax
