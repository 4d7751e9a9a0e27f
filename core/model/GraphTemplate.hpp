// GraphTemplate: a named, dated copy of a graph's appearance with its references to data
// removed, kept in the user's template library and laid onto other graphs by GraphStyle.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "core/model/Coding.hpp"
#include "core/model/Graph.hpp"
#include "core/model/Uuid.hpp"

namespace lumetrax {

struct GraphTemplate {
    Uuid id;
    std::string name;
    Graph graph;  // stripped when made here; used exactly as read from a file
    Date created;

    GraphTemplate() = default;
    // Stores stripped(graph) in place of the graph given.
    GraphTemplate(Uuid id, std::string name, const Graph& graph, Date created);

    // The graph without data: no insets and no folder; every plot names a fresh worksheet of its
    // own (so that it names none) and no column but its Y and size columns, which stay.
    static Graph stripped(const Graph& graph);

    // Reading does not strip: a library written elsewhere keeps what it holds.
    static GraphTemplate fromJSON(const Json& json);
    Json toJSON() const;

    friend bool operator==(const GraphTemplate&, const GraphTemplate&) = default;
};

}  // namespace lumetrax

// Agrees with equality: equal templates share id, name and date.
template <>
struct std::hash<lumetrax::GraphTemplate> {
    std::size_t operator()(const lumetrax::GraphTemplate& t) const noexcept {
        std::size_t h = std::hash<lumetrax::Uuid>{}(t.id);
        h = h * 31 + std::hash<std::string>{}(t.name);
        // +0.0 folds -0.0 into 0.0, which compare equal.
        return h * 31 + std::hash<double>{}(t.created.secondsSinceReference + 0.0);
    }
};
