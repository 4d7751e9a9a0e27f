// Template, export and layout natives: restyling a graph after a saved template, saving its style
// as one, writing it to a PDF, SVG, PNG or TIFF file, and putting graphs on a new page layout.
#include <filesystem>
#include <string>
#include <system_error>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>

#include "app/libraries/TemplateLibrary.hpp"
#include "app/localization/L10n.hpp"
#include "app/render/export/GraphExporter.hpp"
#include "app/scripting/NativeGroups.hpp"
#include "app/scripting/ScriptArguments.hpp"
#include "app/scripting/ScriptOptionReaders.hpp"
#include "app/scripting/ScriptPaths.hpp"
#include "app/scripting/ScriptResolvers.hpp"
#include "app/state/AppState.hpp"
#include "app/state/LongTask.hpp"
#include "core/model/FigureLayout.hpp"

namespace lumetrax::NativeGroups {

namespace {

using Args = NativeArguments;
using Result = std::optional<ScriptValue>;
namespace Read = ScriptOptionReaders;

// The resolution bitmaps are exported at when the script names none.
constexpr double defaultDPI = 600;

// The file's bytes in the format the script names (anything but svg, png, tif and tiff is a PDF);
// a page that gives none throws, saying why in English as every script failure does. Natives run
// on the main thread, and a page may take long to draw (a bitmap at 600 dpi, a costly style): it is
// drawn as long work over a snapshot, as Export Graph draws it, so that the windows keep painting.
std::vector<std::uint8_t> exportData(AppState& state, const Graph& graph, const QString& format, double dpi) {
    ExportFormat chosen = ExportFormat::pdf;
    if (format == QLatin1String("svg")) chosen = ExportFormat::svg;
    if (format == QLatin1String("png")) chosen = ExportFormat::png;
    if (format == QLatin1String("tif") || format == QLatin1String("tiff")) chosen = ExportFormat::tiff;
    const QString doing = L10n::text(QString::fromUtf8("Exporting \u201C%1\u201D\u2026"), state.language().resolved())
                              .arg(QString::fromStdString(graph.name));
    std::optional<GraphExporter::FileData> made =
        LongTask::run(state, doing, [snapshot = state.project(), page = ExportPage::graph(graph), chosen, dpi] {
            return GraphExporter::file(page, snapshot, chosen, dpi);
        });
    if (!made) throw ScriptError("Stopped");
    GraphExporter::FileData& data = *made;
    if (data.bytes.empty()) {
        if (!data.failure) throw ScriptError("Export failed");
        throw ScriptError("Export failed: " + data.failure->text(Lang::english).toStdString());
    }
    return std::move(data.bytes);
}

Result exportGraph(const Args& args, AppState& state) {
    const Graph& graph = ScriptResolvers::graphAt(state, arg(args, 0));
    const auto given = ScriptArguments::str(args, 1);
    if (!given) throw ScriptError("exportGraph needs a file path");
    const ScriptDict options = ScriptArguments::dict(args, 2);
    const QFileInfo file(QFile::decodeName(QByteArray::fromStdString(ScriptPaths::expandTilde(*given))));
    const QString path = file.absoluteFilePath();
    const QString format =
        (Read::text(options, "format") ? QString::fromStdString(*Read::text(options, "format")) : file.suffix())
            .toLower();
    const double dpi = Read::number(options, "dpi").value_or(defaultDPI);

    // An empty document is no file: the script hears of it rather than finding zero bytes.
    const std::vector<std::uint8_t> data = exportData(state, graph, format, dpi);

    const QString folder = QFileInfo(path).absolutePath();
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(folder).toStdString()), error);
    if (error) throw ScriptError(error.message());
    QSaveFile out(path);
    // Unbuffered: QSaveFile's commit ignores a failure to write out its buffer, and would put a
    // file cut short by a full disk in place as if it were whole.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) throw ScriptError(out.errorString().toStdString());
    // A write that stops short (the disk filled up) says nothing of why; the next one fails with
    // the system's reason.
    for (std::size_t at = 0; at < data.size();) {
        const qint64 written =
            out.write(reinterpret_cast<const char*>(data.data() + at), static_cast<qint64>(data.size() - at));
        if (written <= 0) {
            const std::string reason = out.errorString().toStdString();
            out.cancelWriting();
            throw ScriptError(reason);
        }
        at += static_cast<std::size_t>(written);
    }
    if (!out.commit()) throw ScriptError(out.errorString().toStdString());
    return path.toStdString();
}

Result newLayout(const Args& args, AppState& state) {
    std::vector<std::optional<Uuid>> panels;
    for (const ScriptValue& element : ScriptArguments::list(args, 0)) {
        const std::string* text = element.text();
        const auto id = text ? Uuid::parse(*text) : std::nullopt;
        if (id && state.project().graphIndex(*id)) panels.emplace_back(*id);
    }
    if (panels.empty()) throw ScriptError("newLayout needs a list of graphs");

    const ScriptDict options = ScriptArguments::dict(args, 1);
    auto [rows, columns] = FigureLayout::grid(static_cast<std::int64_t>(panels.size()));
    rows = Read::integer(options, "rows").value_or(rows);
    columns = Read::integer(options, "cols").value_or(columns);
    const std::string name = Read::text(options, "name").value_or(state.project().uniqueLayoutName("Figure"));
    FigureLayout layout(Uuid::random(), name, rows, columns, std::move(panels), 17.8, 13, 8,
                        PanelLabelStyle::parenLower, 0.2);
    if (const auto width = Read::number(options, "width")) layout.widthCM = *width;
    if (const auto height = Read::number(options, "height")) layout.heightCM = *height;
    if (Read::boolean(options, "free").value_or(false)) layout.convertToFreeform();

    const std::string id = layout.id.string();
    state.updateProject([&](Project& project) {
        auto layouts = project.figureLayouts();
        layouts.push_back(std::move(layout));
        project.layouts = std::move(layouts);
    });
    markDirty(state);
    return id;
}

}  // namespace

std::vector<ScriptEngine::Native> templateExportLayout() {
    return {
        {"applyTemplate",
         [](const Args& args, AppState& state) -> Result {
             const Uuid id = ScriptResolvers::graphAt(state, arg(args, 0)).id;
             const std::string name = ScriptArguments::str(args, 1).value_or("");
             const auto found = ScriptArguments::str(args, 1) ? state.templates().templateNamed(name) : std::nullopt;
             if (!found) throw ScriptError("No template “" + name + "”");
             state.applyTemplate(*found, id, true);
             return std::nullopt;
         }},
        {"saveTemplate",
         [](const Args& args, AppState& state) -> Result {
             const Graph& graph = ScriptResolvers::graphAt(state, arg(args, 0));
             const std::string name = ScriptArguments::str(args, 1).value_or(graph.name);
             state.saveTemplate(QString::fromStdString(name), graph.id);
             return std::nullopt;
         }},
        {"exportGraph", exportGraph},
        {"newLayout", newLayout},
    };
}

}  // namespace lumetrax::NativeGroups
