// CachedToolBar: a tool bar that keeps the picture of its own background. The style draws a tool
// bar's background as a gradient over its whole area, which the raster engine blends on worker
// threads; a window repaint that leaves the bar as it was draws the kept picture instead. The
// items on the bar are widgets of their own and are not part of the picture. A floating bar, or
// one whose extension button shows (it may be expanded), is drawn as it comes.
#pragma once

#include "app/shell/KeptPicture.hpp"

#include <QToolBar>

namespace lumetrax {

class CachedToolBar : public QToolBar {
    Q_OBJECT

public:
    explicit CachedToolBar(QWidget* parent = nullptr);

    // How many times the style drew the background: the pictures made, not the paints.
    int picturesMade() const { return kept_.made(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool mayBeExpanded() const;

    KeptPicture kept_;
};

}  // namespace lumetrax
