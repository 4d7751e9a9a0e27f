// The Data menu: sorting and filtering, gridding, and the three spectral and resampling analyses.
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/menus/MenuBuilder.hpp"
#include "app/menus/MenuGroups.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax::DataMenu {

// Adds the Data menu, whose five items do no work themselves but leave a request in AppState. The
// first two raise a flag; the other three write the same analysis request and differ by its
// AnalysisOp. No condition is attached, and the key map has no Data rows.
void build(MenuBuilder& b, QMenuBar* bar) {
    AppState& state = b.state();
    QMenu* data = b.menu(bar, "Data");
    b.item(data, "Sort and Filter…", [&state] { state.setShowSortFilter(true); });
    b.item(data, "XYZ to Matrix (Gridding)…", [&state] { state.setShowMatrix(true); });
    data->addSeparator();
    b.item(data, "FFT (Frequency Spectrum)", [&state] { state.setAnalysisRequest(AnalysisOp::fft); });
    b.item(data, "FFT Filter", [&state] { state.setAnalysisRequest(AnalysisOp::fftFilter); });
    b.item(data, "Interpolate / Resample", [&state] { state.setAnalysisRequest(AnalysisOp::interpolate); });
}

}  // namespace lumetrax::DataMenu
