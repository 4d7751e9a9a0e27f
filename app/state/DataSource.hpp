// DataSource: one data set offered by the analysis and fit dialogs (worksheet, Y column, the
// optional X and error columns, the graph and plot it was taken from, and its label).
//
// Equality covers every field; the identity `id()` only worksheet, Y column, graph and plot, so
// a chooser keeps its choice when a label or the X column of a source changes.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>

#include <QString>

#include "core/model/Uuid.hpp"

namespace lumetrax {

struct DataSource {
    Uuid worksheetID;
    Uuid yColumnID;
    std::optional<Uuid> xColumnID;  // none: row numbers serve as x
    std::optional<Uuid> graphID;
    std::optional<Uuid> plotID;
    QString label;
    std::optional<Uuid> errorColumnID;

    // "worksheet|yColumn|graph|plot" in canonical upper-case UUID text, "-" for a missing graph or plot.
    QString id() const;

    friend bool operator==(const DataSource&, const DataSource&) = default;
};

}  // namespace lumetrax

template <>
struct std::hash<lumetrax::DataSource> {
    std::size_t operator()(const lumetrax::DataSource& s) const noexcept;
};
