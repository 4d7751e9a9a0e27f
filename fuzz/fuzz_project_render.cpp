// Outside text read as a project file and, when it is one, every page of it drawn: a few graphs
// and layouts onto a small screen-sized surface as the canvases draw them, and exported as SVG,
// PDF and, for pages of modest size, PNG. Reading may fail cleanly; drawing must never crash,
// hang or exhaust memory, whatever the sizes, ranges, ticks, markup and references say.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "app/render/CairoContext.hpp"
#include "app/render/ExportPage.hpp"
#include "app/render/GraphExporter.hpp"
#include "app/render/HitMap.hpp"
#include "app/render/LayoutRenderer.hpp"
#include "app/render/PlotRenderer.hpp"
#include "core/model/ProjectFile.hpp"

namespace {

using namespace lumetrax;

// Pages drawn per input: enough to meet graphs that inset one another, few enough that each input
// stays quick.
constexpr std::size_t maxPages = 4;
constexpr int screenWidth = 240;
constexpr int screenHeight = 180;

// The page fitted into a small screen as the canvases fit it: never below 5 % scale.
template <class Draw>
void onScreen(Size page, Draw draw) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, screenWidth, screenHeight);
    cairo_t* cr = cairo_create(surface);
    const double fit = std::min(screenWidth / page.width, screenHeight / page.height);
    const double scale = std::isfinite(fit) ? std::max(fit, 0.05) : 0.05;
    cairo_scale(cr, scale, scale);
    {
        CairoContext context(cr);
        draw(context);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

void exported(const ExportPage& page, const Project& project) {
    (void)GraphExporter::svgData(page, project);
    (void)GraphExporter::pdfData(page, project);
    // Large bitmaps are the exporter's refusal to test, not the fuzzer's time to spend.
    const Size size = page.size();
    if (size.width <= 1000 && size.height <= 1000)
        (void)GraphExporter::imageData(page, project, GraphExporter::ImageType::png, 36);
}

}  // namespace

// The font and text libraries keep their caches (font sets, patterns, shaping plans) for the life
// of the process on purpose; what they still hold at exit is not a leak of the renderer's.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libpango\nleak:libharfbuzz.so\nleak:libglib\nleak:libgobject\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::shared_ptr<const Project> project;
    try {
        project = std::make_shared<const Project>(
            ProjectFile::parse(std::string_view(reinterpret_cast<const char*>(data), size)));
    } catch (const CodingError&) {
        return 0;
    }
    for (std::size_t g = 0; g < project->graphs.size() && g < maxPages; ++g) {
        const ExportPage page = ExportPage::graph(project->graphs[g]);
        onScreen(page.size(), [&](DrawingContext& ctx) {
            (void)PlotRenderer(project->graphs[g], project, 0).render(ctx, page.size());
        });
        exported(page, *project);
    }
    const std::vector<FigureLayout> layouts = project->figureLayouts();
    for (std::size_t l = 0; l < layouts.size() && l < maxPages; ++l) {
        const ExportPage page = ExportPage::layout(layouts[l]);
        onScreen(page.size(),
                 [&](DrawingContext& ctx) { (void)LayoutRenderer(layouts[l], project).render(ctx, page.size()); });
        exported(page, *project);
    }
    return 0;
}
