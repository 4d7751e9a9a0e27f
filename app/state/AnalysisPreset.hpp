// AnalysisPreset: how the next analysis sheet is to start; `anchors` opens it as a baseline
// correction through the manual anchors the user placed on the graph.
#pragma once

namespace lumetrax {

enum class AnalysisPreset { anchors };

}  // namespace lumetrax
