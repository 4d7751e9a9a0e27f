// The shared rules of texts in a page's room, over TextLines.
#include "app/render/graph/placement/LabelRoom.hpp"

#include <algorithm>
#include <string>

#include "core/model/UnicodeText.hpp"

namespace lumetrax::LabelRoom {

// Decides whether a text can stand in its room at a readable size. The multi-line path tries the
// most lines first, shrinks a block that is too high, and ends by counting the characters left;
// the single-line path only scales. Both measure their floor against the size of the text's first
// run that has a font.
bool showsEnough(const std::vector<MeasuredText>& lines, const StyledText& whole) {
    std::size_t shown = 0;
    for (const MeasuredText& line : lines) {
        std::string s = line.text.string();
        // Only an ellipsis ending a line is dropped, by its three UTF-8 bytes; one elsewhere
        // counts as a character.
        if (s.size() >= 3 && s.compare(s.size() - 3, 3, TextLines::ellipsis) == 0) s.resize(s.size() - 3);
        shown += UnicodeText::characterCount(s);
    }
    // The test for zero matters for an empty whole, whose minimum would be 0.
    return shown > 0 && shown >= std::min(fewestShown, UnicodeText::characterCount(whole.string()));
}

double madeSize(const MeasuredText& text, double otherwise) {
    for (const TextRun& run : text.text.runs)
        if (run.font) return run.font->size;
    return otherwise;
}

std::vector<MeasuredText> fitted(const MeasuredText& text, double length, double floorSize, int lines,
                                 const TextService& service, double height, std::optional<TextLines::Pieces>* pieces) {
    if (text.text.empty() || !(length > 0) || !(height > 0)) return {};
    const double size = madeSize(text, floorSize);
    const double floorScale = size > 0 ? floorSize / size : 1;
    std::optional<TextLines::Pieces> own;
    std::optional<TextLines::Pieces>& known = pieces ? *pieces : own;
    for (int n = std::max(1, lines); n >= 1; --n) {
        // Pieces stored by one pass serve the later ones with fewer lines.
        std::vector<MeasuredText> set = TextLines::fitted(text, length, floorScale, n, service, &known);
        const double high = TextLines::blockSize(set).height;
        // Lines too high are set smaller, as far as the floor, before there are fewer of them.
        if (high > height) {
            const double s = height / high;
            bool aboveFloor = true;
            // At 10 points with a floor of 7.5, a block 24 high in 20 passes at 8.3; in 15 it
            // would need 6.25, so a line fewer is tried.
            for (const MeasuredText& line : set) aboveFloor = aboveFloor && madeSize(line, size) * s >= floorSize;
            if (!aboveFloor) continue;
            for (MeasuredText& line : set) line = TextLines::scaled(line, s);
        }
        return showsEnough(set, text.text) ? set : std::vector<MeasuredText>{};
    }
    return {};
}

std::optional<MeasuredText> whole(const MeasuredText& text, double length, double floorSize) {
    if (text.size.width <= length) return text;
    const double size = madeSize(text, floorSize);
    const double scale = text.size.width > 0 ? length / text.size.width : 0;
    // The tolerance keeps rounding from refusing a text that lands exactly on the floor.
    if (size > 0 && scale * size >= floorSize * (1 - 1e-9)) return TextLines::scaled(text, scale);
    return std::nullopt;
}

}  // namespace lumetrax::LabelRoom
