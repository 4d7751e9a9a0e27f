// Text measuring: the line layout shared by all back-ends, fixed test metrics, and the Pango and
// fontconfig service.
#include "app/render/text/TextService.hpp"

#include <QCoreApplication>
#include <QThread>

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <unordered_map>

#include "app/render/text/PangoText.hpp"
#include "core/model/CFormat.hpp"
#include "core/model/UnicodeText.hpp"

namespace lumetrax {

namespace {

bool usableSize(double size) {
    return std::isfinite(size) && size > 0;
}

bool sameName(std::string_view a, std::string_view b) {
    // fontconfig compares family names ignoring case and blanks.
    auto next = [](std::string_view s, std::size_t& i) {
        while (i < s.size() && s[i] == ' ') ++i;
        return i < s.size() ? std::tolower(static_cast<unsigned char>(s[i++])) : -1;
    };
    std::size_t i = 0, j = 0;
    for (;;) {
        int x = next(a, i), y = next(b, j);
        if (x != y) return false;
        if (x < 0) return true;
    }
}

// Families that count as present when fontconfig answers them with their metric-compatible
// substitute: the layout of a page made with the original font then stays the same. Liberation
// comes with the program's packages; the URW fonts come with Ghostscript and, where present, are
// what fontconfig prefers for the PostScript names.
const std::multimap<std::string, std::string>& metricAliases() {
    static const std::multimap<std::string, std::string> table = {
        {"helvetica", "Liberation Sans"},
        {"helvetica", "Nimbus Sans"},
        {"arial", "Liberation Sans"},
        {"arial", "Nimbus Sans"},
        {"times", "Liberation Serif"},
        {"times", "Nimbus Roman"},
        {"times new roman", "Liberation Serif"},
        {"times new roman", "Nimbus Roman"},
        {"courier", "Liberation Mono"},
        {"courier", "Nimbus Mono PS"},
        {"courier new", "Liberation Mono"},
        {"courier new", "Nimbus Mono PS"},
        {"arial narrow", "Liberation Sans Narrow"},
        {"arial narrow", "Nimbus Sans Narrow"},
        {"helvetica narrow", "Liberation Sans Narrow"},
        {"helvetica narrow", "Nimbus Sans Narrow"},
    };
    return table;
}

std::vector<std::string> splitFamilies(const std::string& list) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t comma = list.find(',', start);
        std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        auto first = name.find_first_not_of(' ');
        auto last = name.find_last_not_of(' ');
        if (first != std::string::npos) names.push_back(name.substr(first, last - first + 1));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return names;
}

// The family names (all of them: fonts carry localised ones too) of the best font fontconfig has
// for the families.
std::vector<std::string> matchedFamilies(const std::vector<std::string>& families) {
    std::vector<std::string> result;
    FcPattern* pattern = FcPatternCreate();
    for (const std::string& family : families)
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult outcome = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &outcome);
    if (match) {
        FcChar8* name = nullptr;
        for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i)
            result.emplace_back(reinterpret_cast<const char*>(name));
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return result;
}

std::string fontKey(const Font& font) {
    std::string key = fontFamilyList(font);
    key += '\x1f';
    key += CFormat::shortest(font.size);  // never through the locale
    key += font.bold ? 'B' : '-';
    key += font.italic ? 'I' : '-';
    return key;
}

}  // namespace

std::string fontFamilyList(const Font& font) {
    if (font.system) return "Helvetica, Arial, sans-serif";
    std::string name = font.family.empty() ? std::string("Helvetica") : font.family;
    if (name.front() == '.') return "Helvetica, Arial, sans-serif";
    if (name == "Times New Roman" || name == "Palatino" || name == "Songti SC" || name == "Times")
        return name + ", serif";
    return name + ", sans-serif";
}

Size TextService::size(const StyledText& text) const {
    if (!text.hasLineBreak()) return layout(text).size();
    Size block{0, 0};
    for (const StyledText& line : text.lines()) {
        const Size s = layout(line).size();
        block.width = std::max(block.width, s.width);
        block.height += s.height;
    }
    return block;
}

TextService::Line TextService::layout(const StyledText& text, bool lastWidth) const {
    Line line;
    bool any = false;
    double depth = 0;
    std::size_t last = text.runs.size();
    while (last > 0 && text.runs[last - 1].text.empty()) --last;
    for (std::size_t i = 0; i < last; ++i) {
        const TextRun& run = text.runs[i];
        if (run.text.empty()) continue;
        Line::Run placed;
        placed.run = &run;
        placed.font = run.font ? *run.font : Font::systemFont(12);
        // Text set in no positive size (a font size of 0 or below in the project, a size scaled
        // by a negative factor) takes no room and is drawn by no back-end: no output ever names
        // such a size.
        if (!usableSize(placed.font.size)) continue;
        placed.offset = run.baselineOffset.value_or(0);
        if (!std::isfinite(placed.offset)) placed.offset = 0;
        placed.x = line.width;
        placed.width = lastWidth || i + 1 < last ? width(run.text, placed.font) : 0;
        FontMetrics m = metrics(placed.font);
        double top = placed.offset + m.ascender;
        double bottom = -m.descender - placed.offset;
        line.ascent = any ? std::max(line.ascent, top) : top;
        depth = any ? std::max(depth, bottom) : bottom;
        any = true;
        line.width += placed.width;
        line.runs.push_back(std::move(placed));
    }
    line.ascent = std::max(line.ascent, 0.0);
    line.descent = std::max(depth, 0.0);
    return line;
}

namespace {

// Pango's cairo font map and its contexts belong to one thread, so every thread that draws (the
// main thread, the workers of long exports) measures with a service of its own.
template <FamilyNaming naming>
const TextService& threadService() {
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        // Never destroyed: Pango's own per-thread data may be gone by the time static objects die.
        static const PangoTextService* service = new PangoTextService(naming);
        return *service;
    }
    // A worker's goes with its thread, before Pango's per-thread data do.
    thread_local const std::unique_ptr<const PangoTextService> own = std::make_unique<PangoTextService>(naming);
    return *own;
}

}  // namespace

const TextService& TextService::shared() {
    return threadService<FamilyNaming::drawn>();
}

const TextService& TextService::written() {
    return threadService<FamilyNaming::written>();
}

TextService::FontMetrics FixedTextService::metrics(const Font& font) const {
    if (!usableSize(font.size)) return {};
    return {0.8 * font.size, -0.2 * font.size};
}

double FixedTextService::width(std::string_view text, const Font& font) const {
    if (!usableSize(font.size)) return 0;
    return static_cast<double>(UnicodeText::codePointCount(text)) * font.size * (font.bold ? 0.6 : 0.5);
}

bool FixedTextService::hasFamily(std::string_view family) const {
    if (families_.empty()) return true;
    return std::any_of(families_.begin(), families_.end(), [&](const std::string& f) { return sameName(f, family); });
}

struct PangoTextService::Impl {
    FamilyNaming naming = FamilyNaming::drawn;
    PangoContext* context = nullptr;
    PangoLayout* layout = nullptr;
    mutable std::unordered_map<std::string, FontMetrics> metrics;
    mutable std::unordered_map<std::string, double> widths;
    mutable std::unordered_map<std::string, bool> faces;
    mutable std::unordered_map<std::string, bool> families;
};

PangoTextService::PangoTextService(FamilyNaming naming) : impl_(std::make_unique<Impl>()) {
    impl_->naming = naming;
    impl_->context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    PangoText::useLinearMetrics(impl_->context);
    impl_->layout = pango_layout_new(impl_->context);
}

PangoTextService::~PangoTextService() {
    g_object_unref(impl_->layout);
    g_object_unref(impl_->context);
}

TextService::FontMetrics PangoTextService::metrics(const Font& font) const {
    if (!usableSize(font.size)) return {};
    std::string key = fontKey(font);
    if (auto found = impl_->metrics.find(key); found != impl_->metrics.end()) return found->second;
    FontMetrics m;
    PangoFontDescription* d = PangoText::description(font, impl_->naming);
    // The ascender of the font the family list resolves to, not of fallback fonts for other scripts.
    if (PangoFont* loaded = pango_context_load_font(impl_->context, d)) {
        PangoFontMetrics* pm = pango_font_get_metrics(loaded, nullptr);
        m.ascender = static_cast<double>(pango_font_metrics_get_ascent(pm)) / PANGO_SCALE;
        m.descender = -static_cast<double>(pango_font_metrics_get_descent(pm)) / PANGO_SCALE;
        pango_font_metrics_unref(pm);
        g_object_unref(loaded);
    }
    pango_font_description_free(d);
    impl_->metrics.emplace(std::move(key), m);
    return m;
}

double PangoTextService::width(std::string_view text, const Font& font) const {
    if (text.empty() || !usableSize(font.size)) return 0;
    std::string key = fontKey(font);
    key += '\x1e';
    key += text;
    if (auto found = impl_->widths.find(key); found != impl_->widths.end()) return found->second;
    PangoFontDescription* d = PangoText::description(font, impl_->naming);
    pango_layout_set_font_description(impl_->layout, d);
    pango_font_description_free(d);
    pango_layout_set_text(impl_->layout, text.data(), static_cast<int>(text.size()));
    PangoRectangle logical{};
    pango_layout_get_extents(impl_->layout, nullptr, &logical);
    double w = static_cast<double>(logical.width) / PANGO_SCALE;
    // Tick labels repeat from drawing to drawing; a bound keeps odd texts from piling up.
    if (impl_->widths.size() > 20000) impl_->widths.clear();
    impl_->widths.emplace(std::move(key), w);
    return w;
}

bool PangoTextService::hasFace(const Font& font) const {
    if (!font.bold && !font.italic) return true;
    std::string key = fontKey(font);
    if (auto found = impl_->faces.find(key); found != impl_->faces.end()) return found->second;
    // fontconfig answers a missing bold or italic with the regular face marked for synthetic
    // emboldening or slanting, so the faces the resolved family really has are listed instead.
    bool has = false;
    std::vector<std::string> resolved = matchedFamilies(splitFamilies(PangoText::family(font, impl_->naming)));
    if (!resolved.empty()) {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(resolved[0].c_str()));
        FcObjectSet* objects = FcObjectSetBuild(FC_WEIGHT, FC_SLANT, nullptr);
        if (FcFontSet* faces = FcFontList(nullptr, pattern, objects)) {
            for (int i = 0; i < faces->nfont && !has; ++i) {
                int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
                FcPatternGetInteger(faces->fonts[i], FC_WEIGHT, 0, &weight);
                FcPatternGetInteger(faces->fonts[i], FC_SLANT, 0, &slant);
                has = (!font.bold || weight >= FC_WEIGHT_DEMIBOLD) && (!font.italic || slant != FC_SLANT_ROMAN);
            }
            FcFontSetDestroy(faces);
        }
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
    }
    impl_->faces.emplace(std::move(key), has);
    return has;
}

bool PangoTextService::hasFamily(std::string_view family) const {
    std::string name(family);
    if (auto found = impl_->families.find(name); found != impl_->families.end()) return found->second;
    bool has = false;
    if (!name.empty() && name.find(',') == std::string::npos) {
        std::vector<std::string> resolved = matchedFamilies({name});
        for (const std::string& f : resolved) has = has || sameName(f, name);
        std::string lower;
        for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        auto [from, to] = metricAliases().equal_range(lower);
        for (auto it = from; it != to && !has; ++it)
            for (const std::string& f : resolved) has = has || sameName(f, it->second);
    }
    impl_->families.emplace(std::move(name), has);
    return has;
}

}  // namespace lumetrax
