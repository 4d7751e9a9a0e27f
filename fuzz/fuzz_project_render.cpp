// Outside text read as a project file and, when it is one, every page of it drawn: a few graphs
// and layouts onto a small screen-sized surface as the canvases draw them, and exported as SVG,
// PDF and, for pages of modest size, PNG. Reading may fail cleanly; drawing must never crash,
// hang or exhaust memory, whatever the sizes, ranges, ticks, markup and references say.
//
// Bytes that are no project file make one instead (GeneratedProject): a graph of any kind whose
// page size, font, number of plots, axis ranges and thousands of data points in any order come
// from the bytes, alone or in thin layout panels. Its first bytes choose the geometry from sizes
// that leave small, no or negative plot areas, so a short run meets those with dense data.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "GeneratedProject.hpp"
#include "app/render/export/ExportPage.hpp"
#include "app/render/export/GraphExporter.hpp"
#include "app/render/graph/page/LayoutRenderer.hpp"
#include "app/render/graph/renderer/HitMap.hpp"
#include "app/render/graph/renderer/PlotRenderer.hpp"
#include "app/render/output/CairoContext.hpp"
#include "core/model/ProjectFile.hpp"

namespace {

using namespace lumetrax;

// Pages drawn per input: enough to meet graphs that inset one another, few enough that each input
// stays quick.
constexpr std::size_t maxPages = 4;
constexpr int screenWidth = 240;
constexpr int screenHeight = 180;

// The page fitted into a small screen as the canvases fit it, never below 5 % scale, on a display
// of the given pixel ratio.
template <class Draw>
void onScreen(Size page, double pixelRatio, Draw draw) {
    const int width = static_cast<int>(screenWidth * pixelRatio), height = static_cast<int>(screenHeight * pixelRatio);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    const double fit = std::min(screenWidth / page.width, screenHeight / page.height);
    const double scale = std::isfinite(fit) ? std::max(fit, 0.05) : 0.05;
    cairo_scale(cr, scale * pixelRatio, scale * pixelRatio);
    {
        CairoContext context(cr);
        context.setDrawsForScreen(true);
        draw(context);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

// `complete`: the page is one of modest size that every format must give bytes for.
void exported(const ExportPage& page, const Project& project, bool complete) {
    const bool svg = !GraphExporter::svgData(page, project).empty();
    const bool pdf = !GraphExporter::pdfData(page, project).empty();
    // Large bitmaps are the exporter's refusal to test, not the fuzzer's time to spend.
    const Size size = page.size();
    bool png = true;
    if (size.width <= 1000 && size.height <= 1000)
        png = GraphExporter::imageData(page, project, GraphExporter::ImageType::png, 36).has_value();
    if (complete && !(svg && pdf && png)) std::abort();
}

}  // namespace

// The font and text libraries keep their caches (font sets, patterns, shaping plans) for the life
// of the process on purpose; what they still hold at exit is not a leak of the renderer's.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libpango\nleak:libharfbuzz.so\nleak:libglib\nleak:libgobject\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::shared_ptr<const Project> project;
    bool generated = false;
    double pixelRatio = 1;
    try {
        project = std::make_shared<const Project>(
            ProjectFile::parse(std::string_view(reinterpret_cast<const char*>(data), size)));
    } catch (const CodingError&) {
        fuzzing::Generated made = fuzzing::generatedProject({data, size});
        project = std::make_shared<const Project>(std::move(made.project));
        pixelRatio = made.pixelRatio;
        generated = true;
    }
    for (std::size_t g = 0; g < project->graphs.size() && g < maxPages; ++g) {
        const ExportPage page = ExportPage::graph(project->graphs[g]);
        onScreen(page.size(), pixelRatio, [&](DrawingContext& ctx) {
            (void)PlotRenderer(project->graphs[g], project, 0).render(ctx, page.size());
        });
        exported(page, *project, generated);
    }
    const std::vector<FigureLayout> layouts = project->figureLayouts();
    for (std::size_t l = 0; l < layouts.size() && l < maxPages; ++l) {
        const ExportPage page = ExportPage::layout(layouts[l]);
        onScreen(page.size(), pixelRatio,
                 [&](DrawingContext& ctx) { (void)LayoutRenderer(layouts[l], project).render(ctx, page.size()); });
        exported(page, *project, generated);
    }
    return 0;
}
