// Drawing sequences shared by the SVG and cairo tests: each draws through the interface only, and
// carries the SVG document the writer must give for it when text is measured with
// FixedTextService. The cairo test draws the same sequences and compares with librsvg.
#pragma once

#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "app/render/base/DrawingContext.hpp"

namespace lumetrax::testing {

// Builds a fixed table of drawing cases, each pairing a page size and a callback that draws on a
// context with the full SVG text expected for it. The callbacks capture nothing and reach the page
// only through the context they are given, so one case can be replayed on different backends. A
// small helper wraps most expected bodies in the common header and footer; the cases about the
// page itself and about metadata spell out the whole document. The expected text fixes details as
// well as shapes: which attributes are left out at their defaults, how numbers are rounded and how
// clips are numbered. The table is built on the first request and shared by later callers.
struct DrawingCase {
    const char* name;
    Size size;
    std::function<void(DrawingContext&)> draw;
    // With nullopt the expected document has neither the leading comment nor a metadata element;
    // with a string it has both.
    std::optional<std::string> metadata;
    std::string expected;
};

// The document around a body, with the defs section when there are definitions.
inline std::string svgDocument(const std::string& width, const std::string& height, const std::string& defs,
                               const std::string& body) {
    // The same width and height strings serve the pt attributes and the viewBox, which makes one
    // user unit one point. They must already be in the writer's number format, such as 340.157.
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
        "xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\" width=\"" +
        width + "pt\" height=\"" + height + "pt\" viewBox=\"0 0 " + width + " " + height + "\">\n";
    // Without definitions the defs element is left out altogether, not written empty.
    if (!defs.empty()) out += "<defs>\n" + defs + "\n</defs>\n";
    // The line break after the body is added here, so a body passed in must not end with one of
    // its own.
    return out + body + "\n</svg>\n";
}

// Text in the cases names its family exactly: SVG renderers on Linux resolve "Helvetica,
// sans-serif" to the generic sans-serif font, not to Helvetica's metric-compatible substitute.
inline Font liberationSans(double size) {
    return Font::named("Liberation Sans", size);
}

// The vector parameter lets the cases list their runs in plain braces. It is taken by value, so
// the runs can be moved into the text.
inline StyledText runs(std::vector<TextRun> r) {
    return StyledText{std::move(r)};
}

inline const std::vector<DrawingCase>& drawingCases() {
    // A function-local static is built once, on the first call, and lives until the program ends,
    // so references to its cases stay valid.
    static const std::vector<DrawingCase> cases = {
        {"page of 12 x 9 cm",
         {12 * 72 / 2.54, 9 * 72 / 2.54},
         [](DrawingContext&) {},
         std::nullopt,
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\" "
         "width=\"340.157pt\" height=\"255.118pt\" viewBox=\"0 0 340.157 255.118\">\n"
         "\n</svg>\n"},

        {"metadata with double hyphens and an ampersand",
         {10, 10},
         [](DrawingContext& c) {
             // No colour is set before this fill, so the expected black is the context's initial
             // fill colour. XML forbids a double hyphen inside a comment, which is why the
             // expected comment spaces the hyphens out while the metadata element keeps them; the
             // ampersand is escaped in both.
             c.fill({0, 0, 10, 10});
         },
         std::string("Lumetrax dev -- A & B ---"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!-- Created with Lumetrax dev - - A &amp; B - - - -->\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\" "
         "width=\"10pt\" height=\"10pt\" viewBox=\"0 0 10 10\">\n"
         "<metadata>Lumetrax dev -- A &amp; B ---</metadata>\n"
         "<path d=\"M0 0 L10 0 L10 10 L0 10 Z\" fill=\"#000000\"/>\n"
         "</svg>\n"},

        {"nested clips",
         {100, 80},
         [](DrawingContext& c) {
             c.setFillColor(Color::white());
             c.fill({0, 0, 100, 80});
             c.saveGState();
             c.clip({10, 10, 50, 40});
             c.saveGState();
             // Clips intersect. The first covers x 10 to 60 and y 10 to 50, this one x 30 to 80
             // and y 20 to 70, which leaves x 30 to 60 and y 20 to 50: the 30 by 30 rectangle of
             // clip2.
             c.clip({30, 20, 50, 50});
             c.setFillColor({1, 0, 0, 1});
             // The path is written at its full size and cut only by its reference to clip2; the
             // writer does not trim the geometry.
             c.fill({0, 0, 100, 80});
             // This brings back the outer clip, so the stroke below refers to clip1 and needs no
             // third definition.
             c.restoreGState();
             c.setStrokeColor({0, 0, 1, 1});
             c.setLineWidth(4);
             c.stroke({5, 5, 40, 30});
             c.restoreGState();
             // Set after the last restore, so no clip applies and the path carries no clip-path.
             // Half of 255 is 127.5, which is expected to round up to 128, or 80 in hex.
             c.setFillColor({0, 0.5, 0, 1});
             c.fill({70, 60, 20, 10});
         },
         std::nullopt,
         svgDocument("100", "80",
                     "<clipPath id=\"clip1\"><rect x=\"10\" y=\"10\" width=\"50\" height=\"40\"/></clipPath>\n"
                     "<clipPath id=\"clip2\"><rect x=\"30\" y=\"20\" width=\"30\" height=\"30\"/></clipPath>",
                     "<path d=\"M0 0 L100 0 L100 80 L0 80 Z\" fill=\"#ffffff\"/>\n"
                     "<path d=\"M0 0 L100 0 L100 80 L0 80 Z\" fill=\"#ff0000\" clip-path=\"url(#clip2)\"/>\n"
                     "<path d=\"M5 5 L45 5 L45 35 L5 35 Z\" fill=\"none\" stroke=\"#0000ff\" stroke-width=\"4\" "
                     "clip-path=\"url(#clip1)\"/>\n"
                     "<path d=\"M70 60 L90 60 L90 70 L70 70 Z\" fill=\"#008000\"/>")},

        {"disjoint clips clip everything",
         {60, 40},
         [](DrawingContext& c) {
             c.setFillColor(Color::white());
             c.fill({0, 0, 60, 40});
             c.saveGState();
             c.clip({0, 0, 10, 10});
             // The two rectangles share no point, so the intersection is written as a rectangle of
             // zero size at the origin. Both definitions still appear in the output, although no
             // element refers to them.
             c.clip({20, 20, 5, 5});
             c.setFillColor({1, 0, 0, 1});
             c.fill({0, 0, 60, 40});
             c.move({0, 0});
             c.addLine({60, 40});
             // Under the empty clip neither the fill nor this stroke leaves an element; only the
             // white background is in the body.
             c.strokePath();
             c.restoreGState();
         },
         std::nullopt,
         svgDocument("60", "40",
                     "<clipPath id=\"clip1\"><rect x=\"0\" y=\"0\" width=\"10\" height=\"10\"/></clipPath>\n"
                     "<clipPath id=\"clip2\"><rect x=\"0\" y=\"0\" width=\"0\" height=\"0\"/></clipPath>",
                     "<path d=\"M0 0 L60 0 L60 40 L0 40 Z\" fill=\"#ffffff\"/>")},

        {"scaled stroke width and dashes",
         {80, 50},
         [](DrawingContext& c) {
             c.setFillColor(Color::white());
             c.fill({0, 0, 80, 50});
             c.saveGState();
             // Points, line width and dash lengths all come out multiplied by 2, with no transform
             // attribute on the path: width 1.5 becomes 3, and dashes 5 and 3 become 10 and 6.
             c.scaleBy(2, 2);
             c.setLineWidth(1.5);
             // A phase of 0 is the SVG default, so no stroke-dashoffset is expected for this line.
             c.setLineDash(0, {5, 3});
             c.move({2, 5});
             c.addLine({38, 5});
             c.strokePath();
             // The phase scales like the dashes: 1 becomes an offset of 2, and 4 and 2 become 8
             // and 4.
             c.setLineDash(1, {4, 2});
             // The first line used butt caps and mitre joins, which are SVG's defaults and are not
             // written. The round cap and the bevel join differ from them, so both must show up as
             // attributes.
             c.setLineCap(LineCap::round);
             c.setLineJoin(LineJoin::bevel);
             c.addLines({{2, 12}, {20, 20}, {38, 12}});
             c.strokePath();
             c.restoreGState();
         },
         std::nullopt,
         svgDocument("80", "50", "",
                     "<path d=\"M0 0 L80 0 L80 50 L0 50 Z\" fill=\"#ffffff\"/>\n"
                     "<path d=\"M4 10 L76 10\" fill=\"none\" stroke=\"#000000\" stroke-width=\"3\" "
                     "stroke-dasharray=\"10 6\"/>\n"
                     "<path d=\"M4 24 L40 40 L76 24\" fill=\"none\" stroke=\"#000000\" stroke-width=\"3\" "
                     "stroke-dasharray=\"8 4\" stroke-dashoffset=\"2\" stroke-linejoin=\"bevel\" "
                     "stroke-linecap=\"round\"/>")},

        {"alpha and colours",
         {60, 40},
         [](DrawingContext& c) {
             c.setFillColor(Color::white());
             c.fill({0, 0, 60, 40});
             // Channels are scaled to 255: 0.2, 0.4 and 0.6 give 51, 102 and 153, or 336699 in
             // hex. The alpha goes into fill-opacity, apart from the colour.
             c.setFillColor({0.2, 0.4, 0.6, 0.5});
             c.fill({5, 5, 30, 20});
             // Components outside 0 to 1 are clamped, so 1.5 gives ff and -0.2 gives 00. An alpha
             // of 0.9995 is close enough to 1 that no fill-opacity is written.
             c.setFillColor({0.5, 1.5, -0.2, 0.9995});
             c.fill({25, 15, 30, 20});
             c.setStrokeColor({1, 0, 0, 0.25});
             c.setLineWidth(6);
             c.setFillColor({0, 0, 1, 1});
             c.addPath(Path::Builder().addRect({10, 10, 40, 20}).build());
             // Fill and stroke go into one path element. Each keeps its own alpha: the stroke gets
             // an opacity of 0.25, while the opaque fill gets none.
             c.drawPath(PathDrawingMode::fillStroke);
         },
         std::nullopt,
         svgDocument("60", "40", "",
                     "<path d=\"M0 0 L60 0 L60 40 L0 40 Z\" fill=\"#ffffff\"/>\n"
                     "<path d=\"M5 5 L35 5 L35 25 L5 25 Z\" fill=\"#336699\" fill-opacity=\"0.5\"/>\n"
                     "<path d=\"M25 15 L55 15 L55 35 L25 35 Z\" fill=\"#80ff00\"/>\n"
                     "<path d=\"M10 10 L50 10 L50 30 L10 30 Z\" fill=\"#0000ff\" stroke=\"#ff0000\" "
                     "stroke-opacity=\"0.25\" stroke-width=\"6\"/>")},

        {"transforms taken as points are added",
         {60, 60},
         [](DrawingContext& c) {
             c.setFillColor(Color::white());
             c.fill({0, 0, 60, 60});
             c.saveGState();
             c.move({5, 5});
             c.translateBy(20, 0);
             // The earlier point stays at 5 5, because it was mapped when it was added; this one
             // goes through the shift of 20 and lands at 25 5.
             c.addLine({5, 5});
             c.translateBy(10, 30);
             c.rotate(std::numbers::pi / 2);
             // The origin is now at 30 30, turned by a quarter, so 20 0 maps to 0 20 from there
             // and ends at 30 50.
             c.addLine({20, 0});
             c.restoreGState();
             // The restore has dropped the transform but kept the path, whose points are already
             // in page coordinates. Stroking now leaves them as they are.
             c.setLineWidth(2);
             c.strokePath();
         },
         std::nullopt,
         svgDocument("60", "60", "",
                     "<path d=\"M0 0 L60 0 L60 60 L0 60 Z\" fill=\"#ffffff\"/>\n"
                     "<path d=\"M5 5 L25 5 L30 50\" fill=\"none\" stroke=\"#000000\" stroke-width=\"2\"/>")},

        {"curves and closed subpaths",
         {60, 40},
         [](DrawingContext& c) {
             c.setFillColor(Color::white());
             c.fill({0, 0, 60, 40});
             c.setFillColor({0.8, 0.4, 0, 1});
             // The quadratic curve must stay a Q command and the cubic one a C, neither converted
             // to the other, and both subpaths belong to a single path element.
             c.addPath(Path::Builder()
                           .move({5, 35})
                           .addQuadCurve({15, 0}, {25, 35})
                           .closeSubpath()
                           .move({30, 35})
                           .addCurve({35, 5}, {50, 5}, {55, 35})
                           .closeSubpath()
                           .build());
             // The subpaths lie apart, at x 5 to 25 and 30 to 55, so the even-odd and nonzero
             // rules paint the same area here; the expected path names no fill rule.
             c.drawPath(PathDrawingMode::eoFill);
         },
         std::nullopt,
         svgDocument("60", "40", "",
                     "<path d=\"M0 0 L60 0 L60 40 L0 40 Z\" fill=\"#ffffff\"/>\n"
                     "<path d=\"M5 35 Q15 0 25 35 Z M30 35 C35 5 50 5 55 35 Z\" fill=\"#cc6600\"/>")},

        {"two-run text with a superscript",
         {80, 40},
         [](DrawingContext& c) {
             c.setFillColor(Color::white());
             c.fill({0, 0, 80, 40});
             c.saveGState();
             c.translateBy(10, 8);
             // A run without a colour comes out black, even though the current fill colour is
             // white. The last value raises the run above the baseline: the "2" stands at 14.72 -
             // 5.76 = 8.96, and at x 16, just after "cm". The translation goes into the group's
             // matrix and not into these coordinates.
             c.drawText(runs({{"cm", liberationSans(16), std::nullopt, std::nullopt},
                              {"2", liberationSans(11.2), Color{0.8, 0, 0, 1}, 5.76}}),
                        {0, 0});
             c.restoreGState();
         },
         std::nullopt,
         // Fixed metrics: ascent max(0.8 · 16, 5.76 + 0.8 · 11.2) = 14.72; "cm" is 2 · 8 wide.
         svgDocument("80", "40", "",
                     "<path d=\"M0 0 L80 0 L80 40 L0 40 Z\" fill=\"#ffffff\"/>\n"
                     "<g transform=\"matrix(1 0 0 1 10 8)\">"
                     "<text x=\"0\" y=\"14.72\" xml:space=\"preserve\" style=\"font-family:Liberation Sans, "
                     "sans-serif;font-size:16px\" fill=\"#000000\">cm</text>"
                     "<text x=\"16\" y=\"8.96\" xml:space=\"preserve\" style=\"font-family:Liberation Sans, "
                     "sans-serif;font-size:11.2px\" fill=\"#cc0000\">2</text></g>")},

        {"turned, clipped and styled text",
         {60, 80},
         [](DrawingContext& c) {
             c.setFillColor(Color::white());
             c.fill({0, 0, 60, 80});
             c.saveGState();
             // Set before the transform, so the clip is in page coordinates. The expected output
             // therefore puts the clipped group outside the transformed one.
             c.clip({0, 0, 60, 70});
             c.translateBy(20, 70);
             c.rotate(-std::numbers::pi / 2);
             Font bold = liberationSans(14);
             bold.bold = true;
             Font italic = Font::named("Liberation Serif", 14);
             italic.italic = true;
             // The drawing position is folded into the matrix: after the turn, 0 -7 becomes an
             // offset of -7 0, which moves the origin from 20 70 to 13 70. The baseline is at 0.8
             // · 14 = 11.2. The second run starts with a space, which xml:space keeps, and its
             // ampersand is escaped like the "<" of the first.
             c.drawText(runs({{"A<B", bold, std::nullopt, std::nullopt}, {" & x", italic, std::nullopt, std::nullopt}}),
                        {0, -7});
             c.restoreGState();
         },
         std::nullopt,
         // Bold is 0.6 of the size per character: "A<B" is 25.2 wide. Rotation by −π/2 gives
         // cos = 6.1e-17 (written 0) and sin = −1.
         svgDocument("60", "80", "<clipPath id=\"clip1\"><rect x=\"0\" y=\"0\" width=\"60\" height=\"70\"/></clipPath>",
                     "<path d=\"M0 0 L60 0 L60 80 L0 80 Z\" fill=\"#ffffff\"/>\n"
                     "<g clip-path=\"url(#clip1)\"><g transform=\"matrix(0 -1 1 0 13 70)\">"
                     "<text x=\"0\" y=\"11.2\" xml:space=\"preserve\" style=\"font-family:Liberation Sans, "
                     "sans-serif;font-size:14px;font-weight:bold\" fill=\"#000000\">A&lt;B</text>"
                     "<text x=\"25.2\" y=\"11.2\" xml:space=\"preserve\" style=\"font-family:Liberation Serif, "
                     "sans-serif;font-size:14px;font-style:italic\" fill=\"#000000\"> &amp; x</text></g></g>")},

        {"path survives a restore and unmatched restores do nothing",
         {40, 40},
         [](DrawingContext& c) {
             // Nothing has been saved yet, so this restore must leave the initial state as it is.
             c.restoreGState();
             c.setFillColor(Color::white());
             c.fill({0, 0, 40, 40});
             c.setStrokeColor({0, 0, 1, 1});
             c.setLineWidth(3);
             c.saveGState();
             c.move({5, 20});
             c.addLine({35, 20});
             c.restoreGState();
             // The single save is already undone. The blue colour and the width of 3 were set
             // before that save, so they must outlast both restores and reach the stroke.
             c.restoreGState();
             c.strokePath();
             c.strokePath();  // the path is empty now: nothing more is written
             // A lone move is enough to make the path count as non-empty: the fill writes an
             // element holding only M1 1, unlike the second stroke above, which writes none.
             c.move({1, 1});
             c.drawPath(PathDrawingMode::fill);
         },
         std::nullopt,
         svgDocument("40", "40", "",
                     "<path d=\"M0 0 L40 0 L40 40 L0 40 Z\" fill=\"#ffffff\"/>\n"
                     "<path d=\"M5 20 L35 20\" fill=\"none\" stroke=\"#0000ff\" stroke-width=\"3\"/>\n"
                     "<path d=\"M1 1\" fill=\"#ffffff\"/>")},

        // Mitred corners as sharp as 1/sin(half the angle) of 3.2, 6.1, 14, where a triangle
        // closes 6.3, and 6.1 across a segment a hundredth of a point long (which a reader's grid
        // may take for a point): cairo mitres to a limit of 10, so the limit is written where it
        // differs from SVG's 4 (all but 3.2 and 14).
        {"mitred corners",
         {120, 60},
         [](DrawingContext& c) {
             c.setFillColor(Color::white());
             c.fill({0, 0, 120, 60});
             c.setLineWidth(4);
             // The half angle at the tip has a sine of 10 / 31.6, a ratio of 3.2. That is under
             // both limits, so the corner is mitred either way and no limit is written.
             c.addLines({{10, 5}, {40, 15}, {10, 25}});
             c.strokePath();
             // A ratio of 30.4 / 5 = 6.1 lies between 4 and 10: SVG's default would bevel this
             // corner where cairo mitres it, so the limit has to be written.
             c.addLines({{50, 10}, {80, 15}, {50, 20}});
             c.strokePath();
             // A ratio of 28.07 / 2 = 14 exceeds both limits; the corner is bevelled either way
             // and the attribute is left out.
             c.addLines({{10, 35}, {38, 37}, {10, 39}});
             c.strokePath();
             // The sharp corner is at the starting point, where the only join is the one made by
             // closing the subpath. It is found only if the last and first segments are checked
             // together: 50.6 / 8 = 6.3.
             c.addPath(Path::Builder().move({60, 42}).addLine({110, 34}).addLine({110, 50}).closeSubpath().build());
             c.strokePath();
             // Taken singly, each end of the short segment is a blunt corner with a ratio of about
             // 1.3. Only the long segments on either side, measured against each other, give the
             // 6.1 that calls for the limit.
             c.addLines({{10, 45}, {40, 49.995}, {40, 50.005}, {10, 55}});
             c.strokePath();
         },
         std::nullopt,
         svgDocument("120", "60", "",
                     "<path d=\"M0 0 L120 0 L120 60 L0 60 Z\" fill=\"#ffffff\"/>\n"
                     "<path d=\"M10 5 L40 15 L10 25\" fill=\"none\" stroke=\"#000000\" stroke-width=\"4\"/>\n"
                     "<path d=\"M50 10 L80 15 L50 20\" fill=\"none\" stroke=\"#000000\" stroke-width=\"4\" "
                     "stroke-miterlimit=\"10\"/>\n"
                     "<path d=\"M10 35 L38 37 L10 39\" fill=\"none\" stroke=\"#000000\" stroke-width=\"4\"/>\n"
                     "<path d=\"M60 42 L110 34 L110 50 Z\" fill=\"none\" stroke=\"#000000\" stroke-width=\"4\" "
                     "stroke-miterlimit=\"10\"/>\n"
                     "<path d=\"M10 45 L40 49.995 L40 50.005 L10 55\" fill=\"none\" stroke=\"#000000\" "
                     "stroke-width=\"4\" stroke-miterlimit=\"10\"/>")},
    };
    return cases;
}

}  // namespace lumetrax::testing
