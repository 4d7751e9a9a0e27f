// PlotRequest: a request to open the plot set-up sheet for one plot kind, optionally with a
// second Y axis. Each request has its own id and no value equality, so asking again for the same
// kind presents the sheet anew.
#pragma once

#include "core/model/PlotKind.hpp"
#include "core/model/Uuid.hpp"

namespace lumetrax {

struct PlotRequest {
    Uuid id = Uuid::random();
    PlotKind kind = PlotKind::line;
    bool doubleY = false;
};

}  // namespace lumetrax
