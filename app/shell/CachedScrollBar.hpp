// CachedScrollBar: a scroll bar that keeps its last picture. The style draws a bar's groove and
// handle as gradients down its whole length, which the raster engine blends one scan line at a
// time on worker threads; a window repaint that leaves the bar as it was draws the kept picture
// instead. Only the resting bar is kept: hovered and pressed bars are drawn as they are.
#pragma once

#include "app/shell/KeptPicture.hpp"

#include <QScrollBar>

namespace lumetrax {

class CachedScrollBar final : public QScrollBar {
    Q_OBJECT

public:
    explicit CachedScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    // How many times the style drew the bar: the pictures made, not the paints.
    int picturesMade() const { return kept_.made(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KeptPicture kept_;
};

}  // namespace lumetrax
