// Presents the sheets that register themselves in the program's standard registry (the worksheet
// and template dialogs) in a SheetFixture, in place of its presenter of the analysis sheets.
#pragma once

#include "SheetFixture.hpp"

namespace lumetrax::testing {

inline void presentStandardSheets(SheetFixture& fx) {
    delete fx.presenter;
    fx.presenter = new RequestPresenter(*fx.state, SheetRegistry::standard(), fx.window.get());
}

}  // namespace lumetrax::testing
