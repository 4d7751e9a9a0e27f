// ExportModel: the choices of the export sheet and its actions, without any widget. The format
// and resolution are the sheet's own; the page, its size and the export itself belong to the
// state: the size is written into the graph or layout at once, and "Export…" hands the format
// and resolution to the export action 0.3 s after the sheet has closed.
#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "app/render/export/ExportPage.hpp"
#include "app/state/EditingBinding.hpp"
#include "app/state/ExportFormat.hpp"

namespace lumetrax {

class AppState;

class ExportModel {
public:
    // The actions the sheet hands its work to; the state's exportGraph and copyGraph unless a
    // caller puts in its own.
    struct Actions {
        std::function<void(AppState&, ExportFormat format, double dpi)> exportGraph;
        std::function<void(AppState&)> copyGraph;
        static Actions standard();
    };

    // The pause between the sheet's closing and the export, so that the save panel does not
    // open over the closing sheet.
    static constexpr int exportDelayMs = 300;
    static constexpr double dpiChoices[] = {300, 600, 1200};

    ExportModel(AppState& state, Actions actions);

    ExportFormat format() const { return format_; }
    void setFormat(ExportFormat format) { format_ = format; }
    // Kept while a vector format hides the resolution.
    double dpi() const { return dpi_; }
    void setDpi(double dpi) { dpi_ = dpi; }
    // The resolution row shows for the bitmap formats only.
    bool showsResolution() const { return !isVector(format_); }

    // The page export and copy act on, read afresh at every call.
    std::optional<ExportPage> page() const;
    bool isLayoutPage() const;
    // The width and height bindings of a page, in centimetres, through the graph or layout
    // binding of the state (one undo run per page, marking the document dirty).
    std::pair<EditingBinding<double>, EditingBinding<double>> sizeBindings(const ExportPage& page) const;
    // The current page's size; none without a page.
    std::optional<double> widthCM() const;
    std::optional<double> heightCM() const;
    // Writes a side of the current page. A value that is not a finite number, or no page, writes
    // nothing and gives false.
    bool setWidthCM(double value);
    bool setHeightCM(double value);

    // "Copy Graph": copies, then calls `close`.
    void copyGraph(const std::function<void()>& close);
    // "Export…": takes the format and resolution, calls `close`, and schedules the export on the
    // state 0.3 s later (dropped if the state goes first).
    void exportGraph(const std::function<void()>& close);

private:
    bool setSide(bool width, double value);

    AppState& state_;
    Actions actions_;
    ExportFormat format_ = ExportFormat::pdf;
    double dpi_ = 600;
};

}  // namespace lumetrax
