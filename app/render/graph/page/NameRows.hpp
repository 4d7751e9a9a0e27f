// NameRows: the category names of an X axis laid out in the room their page has for them, below
// the plot and, where a top axis repeats them, above it. They stand level on one line when they
// can; else, in this order, each tried from the tick font's size down to the floor the renderer
// allows: wrapped onto two or three lines, slanted by 45° or upright (on one to three lines),
// whichever first keeps every name clear of its neighbours, no deeper than the room and within
// the page's sides. Only then are the names shortened with an ellipsis at the floor size, as long
// as each keeps four letters (a Chinese character counting two) and none reads as the beginning
// of another; where they cannot, every second, third … name is shown, whole where a form holds
// those, else shortened so; and none where not even one name reads. One stand serves both rows,
// and within one layout the names never go back to an earlier form or to showing more of them:
// each round of the margins only narrows the plot.
#pragma once

#include <cmath>
#include <cstddef>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "app/render/graph/placement/TickLabelFit.hpp"
#include "app/render/graph/renderer/PlotRenderer.hpp"
#include "app/render/text/TextLines.hpp"

namespace lumetrax {

class NameRows {
public:
    // What the names may take: how far they reach out from their row below and above the plot,
    // and the page x they may reach on the left and on the right.
    struct Room {
        double below = INFINITY;
        double above = INFINITY;
        double left = -INFINITY;
        double right = INFINITY;
    };

    struct Stand {
        TickLabelFit::NameFit fit;
        std::vector<std::optional<double>> positions;  // page x of each name's tick; none: not drawn
        double bottomDepth = 0;
        double topDepth = 0;
        double leftmost = 0;  // page x reached by the drawn names, below and above
        double rightmost = 0;
        // The lines of each name where they are not the name itself on one line at full size.
        std::shared_ptr<const std::vector<std::vector<MeasuredText>>> lines;
    };

    // `names` measured in the tick font; `major` the ticks they name; `levelDepth` the height of
    // the row while the names stand level as they are; `floorScale` the smallest share of the
    // tick font they may be set in; `below` and `above` whether they are drawn under the plot and
    // over it.
    NameRows(const std::vector<MeasuredText>& names, const std::vector<double>& major, double clearance,
             double levelDepth, double floorScale, bool below, bool above, const TextService& service);

    // How the names stand on the plot's X axis, `mx` mapping their ticks onto it.
    Stand stand(const PlotRenderer::Mapper& mx, const Rect& plot, const Room& room);
    TickLabelRow row(const Stand& stand, bool below) const;

private:
    struct Form {
        NameStand stand = NameStand::level;
        int lines = 1;
        double scale = 1;
    };
    // What one form of the names needs, measured from their ticks.
    struct Needs {
        bool fits = false;
        double depth = 0;
        double leftmost = 0;
        double rightmost = 0;
    };

    Size block(std::size_t i, const Form& form, bool bound) const;
    Needs needs(const Form& form, const std::vector<std::optional<double>>& positions, const Room& room,
                bool bound) const;
    void makeWraps();
    // The lines of name i set in a form, or shortened within `width` on at most `lines` lines.
    std::vector<MeasuredText> linesOf(std::size_t i, const Form& form) const;
    std::vector<MeasuredText> shortenedLines(std::size_t i, int lines, double width) const;

    const std::vector<MeasuredText>& names_;
    const std::vector<double>& major_;
    double clearance_;
    double levelDepth_;
    double floorScale_;
    bool below_;
    bool above_;
    const TextService& service_;
    std::size_t count_ = 0;
    std::vector<Form> forms_;
    std::vector<std::size_t> drawn_;  // the names drawn, in their order along the axis
    std::size_t least_ = 0;           // into forms_; at its end the names no form holds whole
    bool wrapsMade_ = false;
    bool piecesMade_ = false;
    std::vector<TextLines::Pieces> pieces_;
    std::vector<std::array<TextLines::Wrap, 2>> wraps_;  // on at most two and three lines
    // The lines of the form last chosen, kept while the same form is chosen again; and the names
    // as shortened in each way last asked for (a stand, a number of lines, a width).
    std::optional<std::size_t> madeFor_;
    std::vector<std::size_t> madeDrawn_;  // the names drawn when they were made
    std::shared_ptr<const std::vector<std::vector<MeasuredText>>> made_;
    struct Shortened {
        NameStand stand;
        int lines;
        double width;
        std::vector<std::size_t> drawn;
        std::vector<std::vector<MeasuredText>> names;
        std::size_t shown = 0;  // characters shown
    };
    std::vector<std::shared_ptr<const Shortened>> shortened_;
    std::shared_ptr<const Shortened> shortenedSet(NameStand stand, int lines, double width);
    void makePieces();
    // Whether each shortened name of a set shows LabelRoom::fewestShown letters or more (a
    // character set wide in East Asian text counting two) and none reads as the beginning of
    // another.
    enum class Reading { readable, short_, alike };
    Reading reading(const Shortened& set) const;
    // Names that no form holds whole, at the floor size: every one, every second, third … of
    // them, whole or shortened, the first way that draws each readable; none where not even one
    // name is.
    struct Fewer {
        NameStand stand = NameStand::upright;
        LabelThinning thinning;
        std::vector<std::vector<MeasuredText>> lines;
    };
    Fewer fewerNames(const std::vector<std::optional<double>>& positions, const Rect& plot, const Room& room);
    std::size_t leastEvery_ = 1;  // names are never shown more often than in the last round
    // Nor in an earlier form of those whole() tries (forms_.size(): none, once shortened): a
    // form that needs more room than the last narrows the plot until it fits no more.
    std::size_t leastWhole_ = 0;
};

}  // namespace lumetrax
