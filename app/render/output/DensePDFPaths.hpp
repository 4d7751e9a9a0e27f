// DensePDFPaths: very long paths of a PDF page, and long runs of short ones, written by us.
// cairo's PDF writer formats each coordinate with the C library's printf and compresses the page
// at its default level, and keeps, checks and replays every painting: of a path of a million
// points, or of tens of thousands of paintings, that is most of an export's time, far more than
// the SVG writer takes. Such a path goes to cairo as a short stand-in path, painted in its place
// with the same state (colour, width, dashes, clip, transform); once cairo has written the
// document, each stand-in is found in the page's content and the real path written there, in the
// space cairo wrote the stand-in in, with coordinates to a thousandth of a point. A run is written
// in a graphics state of its own ("q" … "Q"), with its colours and widths and cairo's names for
// its alphas.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "app/render/base/Geometry.hpp"

namespace lumetrax {

class DensePDFPaths {
public:
    // Paths of at least this many points are written by us.
    static constexpr std::size_t fewestPoints = 20000;
    // So are strokes along which their dash pattern repeats at least this many times, however few
    // their points: cairo works out every dash of a stroke it writes, to bound what it paints (a
    // few microseconds and some hundred bytes a dash), where a reader dashes the path as it draws.
    static constexpr double fewestDashPeriods = 10000;

    // The current path of `cr` (on a PDF surface, outside any group), kept, and a stand-in in its
    // place; false, leaving the path as it is, where the path is shorter than fewestPoints (unless
    // `anyLength`: a path of many dashes) or empty.
    bool standIn(cairo_t* cr, bool anyLength = false);
    bool empty() const { return paths_.empty(); }

    // The document cairo wrote with stand-ins, each replaced by its path; nothing where one is
    // not found or the document is not as expected, so that the page is drawn again without
    // stand-ins.
    std::optional<std::vector<std::uint8_t>> written(const std::vector<std::uint8_t>& pdf) const;

    // The stand-in path's points relative to its first, in device units: its shape tells it
    // from any other path, and its last point its number. Four more points follow, the corners of
    // all the path may paint.
    static constexpr int standInPoints = 6;
    static Point standInOffset(int k, std::size_t number);

    // A run of many short paths painted one after another in one state but for their colours
    // and line widths (a surface's cells), as cairo would paint them: each painting fills (even-
    // odd or not) or strokes elements [first, first + count) of the run's path elements.
    struct Painting {
        enum Mode : std::uint8_t { fill, evenOddFill, stroke } mode;
        double r, g, b, a;
        double width;  // of a stroke, in device units
        std::uint32_t first, count;
    };
    struct Run {
        std::vector<std::uint8_t> kinds;  // cairo_path_data_type_t of each element
        std::vector<Point> points;        // device space: one a move or line, three a curve
        std::vector<Painting> paintings;
    };
    // Runs of at least this many paintings, or of fewestPoints points, are written by us.
    static constexpr std::size_t fewestPaintings = 4000;
    // The run kept and stood in for on `cr` (a PDF surface outside any group, whose transform
    // only moves), the stand-in stroked in the state in force and again in each of the run's
    // alphas, so that cairo names them all; false, having drawn nothing, where it cannot be.
    bool standIn(cairo_t* cr, Run&& run);

    // The content of one stream with the stand-ins in it replaced; nothing where it holds none.
    // Each stand-in found is counted in `found` (one per path). `alphaNames` holds the names of
    // the document's graphics states of each alpha (as cairo names them).
    std::optional<std::string> replaced(std::string_view content, std::vector<bool>& found,
                                        const std::vector<std::pair<double, std::string>>& alphaNames = {}) const;

    // Stand-ins are told apart by number up to this many paths; further paths go to cairo.
    static constexpr std::size_t mostPaths = 4096;

private:
    struct Dense {
        std::vector<std::uint8_t> kinds;  // cairo_path_data_type_t of each element
        std::vector<Point> points;        // device space: one a move or line, three a curve
        Point base;                       // the stand-in's first point, device space
        std::vector<Painting> paintings;  // of a run; none for one long path
    };
    // The stand-in of `dense` (its points set) in cr's current path, reaching `reach` device
    // units round the points; false where cr has no clip to place it in.
    bool placeStandIn(cairo_t* cr, Dense& dense, double reach);
    std::vector<Dense> paths_;
};

}  // namespace lumetrax
