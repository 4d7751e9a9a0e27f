// Size constraints of a window settled before the window exists on the screen.
#pragma once

#include <QLayout>
#include <QWidget>

namespace lumetrax {

// Lays out a window that is about to be shown, so that the minimum size its layout gives it is
// set before the platform window is made. Qt's show() makes the platform window first and lays
// the window out afterwards; the minimum then reaches the platform as a change to a window that
// already exists (one more round trip to the window manager on a desktop, a notice that it was
// not passed on from the offscreen platform). A window already on the screen is left alone.
inline void settleSizeConstraints(QWidget& window) {
    if (window.testAttribute(Qt::WA_WState_Created)) return;
    window.ensurePolished();
    if (QLayout* layout = window.layout()) layout->activate();
}

}  // namespace lumetrax
