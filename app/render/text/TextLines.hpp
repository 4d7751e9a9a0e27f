// TextLines: one styled text set within a length. It is broken into lines where Unicode line
// breaking lets a line end (after a word, between two Chinese characters), set smaller, or
// shortened with an ellipsis, each line measured through a TextService. The page layout sets
// category names, axis and page titles with it.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "app/render/base/Geometry.hpp"
#include "app/render/base/StyledText.hpp"
#include "app/render/text/TextService.hpp"

namespace lumetrax {

// A text with the size it measured.
struct MeasuredText {
    StyledText text;
    Size size;
};

namespace TextLines {

inline constexpr const char* ellipsis = "\u2026";

// The text with every run's size and baseline offset times `scale`.
StyledText scaled(const StyledText& text, double scale);
MeasuredText scaled(const MeasuredText& text, double scale);

// The bytes `from` … `to` of the text's string, each in the run it belongs to.
StyledText slice(const StyledText& text, std::size_t from, std::size_t to);

// The pieces a line may end after, with the widths their words take: a line made of pieces a … b
// is about the sum of their widths and of the blanks between them wide (kerning aside).
struct Pieces {
    std::vector<std::size_t> begins;  // byte offset of each piece's first character
    std::vector<std::size_t> ends;    // just past each piece's last character but blanks
    std::vector<double> widths;       // without the blanks after it
    std::vector<double> blanks;       // width of the blanks after it
    double height = 0;                // of one line of the text

    std::size_t size() const { return begins.size(); }
    // The width of the line of pieces a … b − 1.
    double lineWidth(std::size_t a, std::size_t b) const;
};
Pieces pieces(const StyledText& text, const TextService& service);

// The narrowest way to set the pieces on at most `lines` lines: where each line after the first
// begins (piece indices) and the width of the widest line.
struct Wrap {
    std::vector<std::size_t> starts;
    double widest = 0;

    std::size_t lineCount() const { return starts.size() + 1; }
};
Wrap narrowest(const Pieces& pieces, int lines);

// The lines of a wrap, each measured; blanks at a line's ends dropped.
std::vector<MeasuredText> lines(const StyledText& text, const Pieces& pieces, const Wrap& wrap,
                                const TextService& service);

// The text cut short to at most `width` with an ellipsis after the characters that fit; the text
// itself when it fits, the ellipsis alone when no character does. `estimate`: the text's width as
// its pieces give it, where known.
MeasuredText shortened(const StyledText& text, double width, const TextService& service,
                       std::optional<double> estimate = std::nullopt);

// The pieces set on at most `lines` lines no wider than `width`: each line takes the pieces that
// fit, and the last line, or the first a piece does not fit on alone, takes the rest shortened.
std::vector<MeasuredText> filled(const StyledText& text, const Pieces& pieces, int lines, double width,
                                 const TextService& service);

// A text set within `length`: whole on one line when it fits; else smaller, down to `floorScale`
// of its size; else on up to `maxLines` lines at the largest size down to that floor at which they
// fit; else at the floor size on those lines, shortened with an ellipsis. Sizes are taken in
// proportion to the font's, as unhinted text measures. `known`, where given, keeps the text's
// pieces from one call to the next (they depend on the text alone).
std::vector<MeasuredText> fitted(const MeasuredText& text, double length, double floorScale, int maxLines,
                                 const TextService& service, std::optional<Pieces>* known = nullptr);

// The height of lines set one under the other, and the width of the widest.
Size blockSize(const std::vector<MeasuredText>& lines);

}  // namespace TextLines

}  // namespace lumetrax
