// KeptPicture: the picture a widget drew last, kept with the key of everything it was drawn
// from. A repaint whose key is unchanged draws the kept picture instead of asking the style again.
#pragma once

#include <QByteArray>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace lumetrax {

class KeptPicture {
public:
    // Draws onto `widget` the picture for `key`, making it with `draw` (a QPainter over the
    // widget's whole size at its pixel ratio) when the key changed.
    template <typename Draw>
    void paint(QWidget& widget, QByteArray key, Draw&& draw) {
        if (key != key_ || picture_.isNull()) {
            const qreal ratio = widget.devicePixelRatio();
            QPixmap picture(widget.size() * ratio);
            picture.setDevicePixelRatio(ratio);
            picture.fill(Qt::transparent);
            {
                QPainter painter(&picture);
                draw(painter);
            }
            picture_ = std::move(picture);
            key_ = std::move(key);
            ++made_;
        }
        QPainter painter(&widget);
        painter.drawPixmap(0, 0, picture_);
    }

    // How many pictures were made, not how many were drawn.
    int made() const { return made_; }

private:
    QPixmap picture_;
    QByteArray key_;
    int made_ = 0;
};

}  // namespace lumetrax
