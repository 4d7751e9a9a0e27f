// A storm of view changes over pages that cost much to draw, with no edit of the data: rounds of
// selecting every page, zooming each 2D graph, turning each 3D graph and resizing the main
// window, each step shown to its end. The pages: a dashed and a dotted line, hollow translucent
// marks, columns, a box plot, a contour map, a 3D scatter, a 3D surface and a 2 × 2 layout of
// four of them, all made through the Plot menu's road from worksheets of `rows` rows. What memory
// a round leaves behind is measured over it, by the canvas tests at a small size and by a
// benchmark at full size.
#pragma once

#include <QApplication>
#include <QWidget>

#include <unistd.h>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/state/AppState.hpp"
#include "core/model/FigureLayout.hpp"

namespace lumetrax::testsupport {

struct ViewStorm {
    struct Page {
        SidebarItem item;
        enum class Turn { none, zoomX, zoomY, rotate } turn = Turn::none;
        Uuid graphID;
        double lo = 0, hi = 1;  // the range a zoom takes its part of
    };
    std::vector<Page> pages;

    // Puts worksheets of `rows` rows into the state's project and makes the graphs and the layout.
    static ViewStorm make(AppState& state, std::size_t rows) {
        const std::size_t side = std::max<std::size_t>(20, static_cast<std::size_t>(std::sqrt(double(rows) / 2)));
        const std::size_t matrixColumns = std::max<std::size_t>(2, rows / side);
        std::vector<std::optional<double>> xs(rows), ys(rows), zs(rows);
        std::uint64_t seed = 88172645463325252ull;
        const auto noise = [&seed] {
            seed ^= seed << 13;
            seed ^= seed >> 7;
            seed ^= seed << 17;
            return static_cast<double>(seed >> 11) / 9007199254740992.0 - 0.5;
        };
        for (std::size_t i = 0; i < rows; ++i) {
            xs[i] = static_cast<double>(i);
            ys[i] = std::sin(static_cast<double>(i) * 1e-4) + noise();
            zs[i] = std::cos(static_cast<double>(i) * 3e-4) + noise();
        }
        Worksheet data(Uuid::random(), "Data", "", {});
        data.appendColumn(ColumnRole::x, "X", "", Cells(std::move(xs)));
        const Uuid y = data.appendColumn(ColumnRole::y, "Y", "", Cells(std::move(ys)));
        const Uuid z = data.appendColumn(ColumnRole::y, "Z", "", Cells(std::move(zs)));
        Worksheet matrix(Uuid::random(), "Matrix", "", {});
        std::vector<std::optional<double>> rowX(side);
        for (std::size_t r = 0; r < side; ++r) rowX[r] = static_cast<double>(r);
        matrix.appendColumn(ColumnRole::x, "X", "", Cells(std::move(rowX)));
        std::vector<Uuid> grid;
        for (std::size_t c = 0; c < matrixColumns; ++c) {
            std::vector<std::optional<double>> cells(side);
            for (std::size_t r = 0; r < side; ++r)
                cells[r] =
                    std::sin(0.05 * static_cast<double>(r)) * std::cos(0.07 * static_cast<double>(c)) + 0.1 * noise();
            grid.push_back(matrix.appendColumn(ColumnRole::y, "", "", Cells(std::move(cells))));
        }
        Project project;
        project.worksheets = {data, matrix};
        state.setProject(std::move(project));

        ViewStorm storm;
        const double last = static_cast<double>(rows - 1);
        const auto plot = [&](const Worksheet& sheet, const std::vector<Uuid>& columns, PlotKind kind,
                              const std::function<void(PlotSpec&)>& style) {
            const std::size_t before = state.project().graphs.size();
            state.makePlotsCore(sheet.id, columns, kind, false, std::nullopt);
            if (state.project().graphs.size() != before + 1)
                throw std::runtime_error("the Plot menu made no graph of kind " + std::string(enumString(kind)));
            const Uuid id = state.project().graphs.back().id;
            if (style) {
                const EditingBinding<Graph> binding = state.graphBinding(id);
                Graph graph = binding.get();
                for (PlotSpec& p : graph.plots) style(p);
                binding.set(graph);
            }
            return id;
        };
        const auto flat = [&](Uuid id, Page::Turn turn, double lo, double hi) {
            storm.pages.push_back({sidebar::Graph{id}, turn, id, lo, hi});
            return id;
        };
        const Uuid dashed = flat(plot(data, {y}, PlotKind::line, [](PlotSpec& p) { p.lineStyle = LineStyle::dash; }),
                                 Page::Turn::zoomX, 0, last);
        flat(plot(data, {y}, PlotKind::line, [](PlotSpec& p) { p.lineStyle = LineStyle::dot; }), Page::Turn::zoomX, 0,
             last);
        const Uuid hollow = flat(plot(data, {y}, PlotKind::scatter,
                                      [](PlotSpec& p) {
                                          p.symbolFilled = false;
                                          p.color.a = 0.3;
                                      }),
                                 Page::Turn::zoomX, 0, last);
        flat(plot(data, {y}, PlotKind::column, nullptr), Page::Turn::zoomX, 0, last);
        flat(plot(data, {y, z}, PlotKind::box, nullptr), Page::Turn::zoomY, -1.5, 1.5);
        const Uuid contour = flat(plot(matrix, grid, PlotKind::heatmap, [](PlotSpec& p) { p.contourLevels = 10; }),
                                  Page::Turn::zoomX, 0, static_cast<double>(side - 1));
        flat(plot(data, {y, z}, PlotKind::scatter3D, nullptr), Page::Turn::rotate, 0, 0);
        const Uuid surface = flat(plot(matrix, grid, PlotKind::surface3D, nullptr), Page::Turn::rotate, 0, 0);

        Project made = state.project();
        const FigureLayout layout(Uuid::random(), "Figure", 2, 2, {dashed, hollow, contour, surface}, 17.8, 15, 8,
                                  PanelLabelStyle::parenLower, 0.2);
        made.layouts = std::vector<FigureLayout>{layout};
        state.setProject(std::move(made));
        storm.pages.push_back({sidebar::Layout{layout.id}, Page::Turn::none, {}, 0, 0});
        return storm;
    }

    // Fills the undo history to its bound with turns of the 3D graphs, nothing shown meanwhile:
    // the storm's zooms and turns then push out as many steps as they add, and what a round leaves
    // behind is what the views keep.
    void fillUndoHistory(AppState& state) const {
        std::vector<Uuid> turned;
        for (const Page& page : pages)
            if (page.turn == Page::Turn::rotate) turned.push_back(page.graphID);
        state.setSelection(std::nullopt);
        for (std::size_t i = 0; !turned.empty() && i < UndoHistory::capacity; ++i) {
            state.rotate3D(turned[i % turned.size()], static_cast<double>(i % 90), 20);
            // Each write in a turn of the main loop of its own, as a user's.
            QCoreApplication::processEvents();
        }
    }

    // Round k: each page selected, then zoomed or turned (a part of the range or angles that
    // differ from round to round), and the window given a new size (after each page, or only
    // after the last); `settle` returns once the page shown has its picture.
    void round(AppState& state, QWidget& window, int k, const std::function<void()>& settle,
               bool resizeEachPage = true) const {
        for (std::size_t p = 0; p < pages.size(); ++p) {
            const Page& page = pages[p];
            state.setSelection(page.item);
            settle();
            const double t = static_cast<double>((k * 7 + static_cast<int>(p) * 3) % 11) / 11;
            const double span = page.hi - page.lo;
            const AppState::AxisRange part{page.lo + span * 0.4 * t, page.lo + span * (0.5 + 0.45 * t)};
            switch (page.turn) {
                case Page::Turn::zoomX:
                    state.setAxisRanges(page.graphID, part, std::nullopt, std::nullopt);
                    break;
                case Page::Turn::zoomY:
                    state.setAxisRanges(page.graphID, std::nullopt, part, std::nullopt);
                    break;
                case Page::Turn::rotate:
                    state.rotate3D(page.graphID, -170 + 340 * t, 5 + 70 * t);
                    break;
                case Page::Turn::none:
                    break;
            }
            settle();
            if (resizeEachPage || p + 1 == pages.size()) {
                window.resize(900 + 40 * ((k + static_cast<int>(p)) % 7),
                              650 + 30 * ((k * 3 + static_cast<int>(p)) % 5));
                settle();
            }
        }
    }

    // The process's resident size, in bytes.
    static std::int64_t residentBytes() {
        long pages = 0, resident = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
            std::fclose(f);
        }
        return static_cast<std::int64_t>(resident) * sysconf(_SC_PAGESIZE);
    }
};

}  // namespace lumetrax::testsupport
