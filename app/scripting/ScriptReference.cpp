// ScriptReference: the "API Reference" card of the script window, one entry per line; the runs
// of blanks inside the lines align the card's columns and belong to the text.
#include "app/scripting/ScriptReference.hpp"

#include <array>

namespace lumetrax::ScriptReference {

namespace {

// One literal per line of the card, however long.
// clang-format off
constexpr std::array<const char*, 61> lines{
    "WORKSHEETS",
    "  wks(name?)                    → Sheet   current worksheet, or by name",
    "  newSheet(name?)               → Sheet",
    "  importFile(path)              → Sheet   CSV / TXT / XLSX / JCAMP-DX (first sheet)",
    "  importFiles(path)             → [Sheet] every sheet of an Excel file",
    "  project.sheets / project.graphs",
    "  sheet.name  sheet.rows  sheet.notes  sheet.columns  sheet.yColumns",
    "  sheet.col(\"B\" | 2 | \"Long Name\") → Column",
    "  sheet.addCol({longName, units, comments, role, values}) → Column",
    "  sheet.deleteCol(col)   sheet.show()   sheet.moveTo(folder)   sheet.remove()",
    "  sheet.setValues(col | null, \"formula\", {longName, units, role, auto}) → Column",
    "  sheet.sort(col, ascending = true)    sheet.extract(\"col(B) > 0.5 && i < 100\") → new Sheet",
    "  col.mask([rows…])  col.unmask([rows…])  col.maskWhere(\"col(B) < 0\")   (rows start at 1; masked points are skipped by analyses)",
    "        formula syntax as in Set Column Values: col(A), col(\"Long Name\"), i, ln, exp, …",
    "        auto: true (default) recalculates when referenced columns change",
    "",
    "COLUMNS",
    "  col.values (get/set array; null = empty)   col.texts   col.formula",
    "  col.longName  col.units  col.comments  col.role (\"x\",\"y\",\"yErr\",\"xErr\",\"label\",\"disregard\")",
    "  col.length  col.min  col.max  col.sum  col.mean  col.sd",
    "",
    "ANALYSIS  (all return a result object; results also go into worksheets)",
    "  sheet.smooth(col, {method: \"sg\"|\"average\", window: 11, order: 2})",
    "  sheet.normalize(col, {mode: \"max\"|\"minmax\"})",
    "  sheet.derivative(col)        sheet.integrate(col)        → result.area",
    "  sheet.baseline(col, {method: \"als\"|\"poly\"|\"endpoints\"|\"shirley\", lambda: 7, p: 0.001, order: 3, peaksDown})",
    "  sheet.findPeaks(col, {prominence: 5, from, to, peaksDown, shoulders}) → result.peaks [{x, y, prominence, fwhm}]",
    "  sheet.multiPeak(col, {shape: \"gaussian\"|\"lorentzian\"|\"voigt\", centers: [..], baselineType: \"linear\"})",
    "  sheet.baseline(col, {anchors: [400, 520, 800]})              user-defined anchor points",
    "  sheet.fft(col, {output: \"amplitude\"|\"power\"|\"phase\", window: \"hanning\"|\"hamming\"|\"blackman\"|\"rect\"})",
    "  sheet.fftFilter(col, {type: \"lowpass\"|\"highpass\"|\"bandpass\"|\"bandstop\", cutoff, cutoff2})",
    "  sheet.interpolate(col, {method: \"spline\"|\"linear\"|\"pchip\", points: 500 | step: 0.1})",
    "  sheet.toMatrix(x, y, z, {method: \"triangulation\"|\"regular\"|\"average\"|\"idw\", nx: 60, ny: 60, plot: \"heatmap\"|\"surface\"|\"bars\"}) → Sheet",
    "  sheet.stats(\"twoWayAnova\", [factorA, factorB, response], {interaction: true})",
    "  sheet.stats(\"descriptive\"|\"tTest\"|\"anova\"|\"correlation\"|\"normality\", cols,",
    "              {test: \"one\"|\"paired\", mu: 0, equalVariance, method: \"spearman\"}) → [{title, header, rows, notes, text}]",
    "  sheet.fit(col, model, {from, to, initial: {A: 1}, fixed: {y0: 0}, lower: {}, upper: {}, weight, confidence, residuals})",
    "        model: \"linear\", \"poly\" (order), \"exp\", \"gaussian\", \"lorentzian\",",
    "               or any function in the library: ExpDec1, ExpDec2, Boltzmann, Hill, Gauss, Lorentz, PsdVoigt1,",
    "               Langmuir, Freundlich, PseudoSecondOrder, Arrhenius, Cottrell, … or your own (fitFunctions())",
    "        result.params  result.errors  result.derived  result.r2  result.adjR2  result.rss  result.n  result.table",
    "  Common options: graph: true | graphId   (also draw the result on a graph)",
    "                  auto: true (default)    (recalculate when the source data changes)",
    "  result.columns   short names of the new columns;  result.sheet  name of the result worksheet",
    "",
    "GRAPHS",
    "  sheet.plot(cols, kind = \"line\", {template, name, doubleY, add: graphId}) → Graph",
    "        kind: line scatter linesymbol column stacked area stick step heatmap box pie polar ternary",
    "              surface waterfall scatter3d",
    "  graph(name?)  graph.add(sheet, cols, kind)",
    "  graph.set({title, xtitle, ytitle, ztitle, xmin, xmax, ymin, ymax, zmin, zmax, xstep, ystep, xlog, ylog,",
    "             xreverse, yreverse, grid, width, height, font, fontSize, legend, azimuth, elevation,",
    "             curves: [{color: \"#rrggbb\", lineWidth, legend, offsetY}]})",
    "  graph.applyTemplate(name)   graph.saveAsTemplate(name)   graph.rescale()",
    "  graph.export(path, {format: \"pdf\"|\"svg\"|\"png\"|\"tif\", dpi: 600})",
    "  newLayout([g1, g2, …], {rows, cols, width, height, free})",
    "",
    "PROJECT AND FILES",
    "  newFolder(name, parent?) → Folder    folder.folder(name)    setFolder(folder | null)",
    "  listFiles(dir, \"*.csv\")   readText(path)   writeText(path, text)",
    "  basename(p)  stem(p)  dirname(p)   print(...)   alert(msg)   project.save(path?)",
};
// clang-format on

}  // namespace

// Joins the entries of the table above into one string, in table order, with a line break between
// neighbours. The text is compiled in, so unlike the prelude and the example scripts it needs no
// resource read and has no case for a missing file. Since no entry contains a line break itself,
// entry i of the table is line i of the card, counted from 0; an entry with a break inside it
// would end that match.
const QString& text() {
    // Built on the first call and kept until the program ends, so later calls cost nothing and the
    // returned reference stays valid. The language runs this initialisation once even if two
    // threads make the first call together.
    static const QString card = [] {
        QString joined;
        // The bound is the array's declared size, 61, not a count of the literals, so the two must
        // change together. One literal too many does not compile. One too few does: the last
        // element is then a null pointer, which fromUtf8 turns into an empty string, and the card
        // gains an empty line at its end.
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // The break goes before each entry but the first, so 61 entries give 60 breaks and the
            // card neither starts nor ends with one. An empty entry still gets its break, which is
            // how the blank lines between sections arise: entry 15 is empty, so the breaks of
            // entries 15 and 16 stand side by side ahead of “COLUMNS”.
            if (i > 0) joined += QLatin1Char('\n');
            // The literals hold characters outside ASCII, such as “→” and “…”, each of them
            // several bytes in UTF-8. Read as Latin-1, the three bytes of “→” would become three
            // characters, which would garble the line and push the columns after it out of place.
            // The blanks are appended untouched for the same reason.
            joined += QString::fromUtf8(lines[i]);
        }
        return joined;
    }();
    return card;
}

}  // namespace lumetrax::ScriptReference
