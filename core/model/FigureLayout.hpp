// FigureLayout: a publication page combining several graphs, either on a grid of up to 6 x 6
// panels or as freely placed items; LayoutItem and PanelLabelStyle. Lengths in centimetres from
// the page's top-left corner, y growing downwards.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/model/Coding.hpp"

namespace lumetrax {

enum class PanelLabelStyle { parenLower, lower, upper, none };

template <>
struct EnumStrings<PanelLabelStyle> {
    static constexpr std::array<std::string_view, 4> names{"parenLower", "lower", "upper", "none"};
};

// The label of panel number i (from 0): "(a)", "a", "A" or empty; letters repeat after z.
std::string panelLabel(PanelLabelStyle style, std::size_t index);

struct LayoutItem {
    Uuid id;
    Uuid graphID;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    static LayoutItem fromJSON(const Json& json);
    Json toJSON() const;
    friend bool operator==(const LayoutItem&, const LayoutItem&) = default;
};

// The frame of one grid cell that shows a graph.
struct LayoutFrame {
    Uuid graphID;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    friend bool operator==(const LayoutFrame&, const LayoutFrame&) = default;
};

struct FigureLayout {
    static constexpr std::int64_t maxGridSize = 6;

    Uuid id;
    std::string name;
    std::int64_t rows = 1;
    std::int64_t columns = 1;
    std::vector<std::optional<Uuid>> panels;  // row-major; none is an empty cell
    double widthCM = 17.8;
    double heightCM = 13.0;
    double fontSize = 8;
    PanelLabelStyle labelStyle = PanelLabelStyle::parenLower;
    double spacingCM = 0.2;
    std::optional<Uuid> folderID;
    std::optional<bool> freeform;
    std::optional<std::vector<LayoutItem>> items;  // stored order is drawing order
    std::optional<bool> linkX;

    FigureLayout() = default;
    // Rows and columns below 1 become 1; the result is normalised.
    FigureLayout(Uuid id, std::string name, std::int64_t rows, std::int64_t columns,
                 std::vector<std::optional<Uuid>> panels, double widthCM, double heightCM, double fontSize,
                 PanelLabelStyle labelStyle, double spacingCM);

    // The shared layout shown where a layout looked up by id no longer exists.
    static const FigureLayout& placeholder();
    // (rows, columns) of a grid for k graphs.
    static std::pair<std::int64_t, std::int64_t> grid(std::int64_t graphCount);

    // Limits rows and columns to 1...6 and sizes panels to rows x columns.
    void normalize();
    bool isFreeform() const { return freeform.value_or(false); }
    std::vector<Uuid> graphIDs() const;
    std::vector<LayoutFrame> gridItemFrames() const;
    void convertToFreeform();
    std::vector<LayoutItem> itemsInReadingOrder() const;

    static FigureLayout fromJSON(const Json& json);
    Json toJSON() const;
    friend bool operator==(const FigureLayout&, const FigureLayout&) = default;
};

}  // namespace lumetrax
