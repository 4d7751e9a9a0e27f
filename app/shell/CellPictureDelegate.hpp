// CellPictureDelegate: the worksheet grid's item delegate. Laying out and shaping a cell's text
// is the dearest part of painting the grid, and a repaint draws the same cells again and again
// (a window repaint, a selection moving, another worksheet of the same numbers). The delegate
// keeps the picture of each cell as the style drew it — keyed by everything the picture depends
// on: text, size, state, alignment, font, colours and pixel ratio — and draws the kept picture
// when it is asked for the same cell again. New data has a new text and so a new key; nothing
// needs to be thrown away by hand. The pictures are opaque, drawn over the viewport's own
// background colour, so that a kept picture matches pixel for pixel what the style draws.
#pragma once

#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>

namespace lumetrax {

class CellPictureDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Kept pictures at most (a few screens of cells, about 10 MB); the whole store is dropped
    // when it would grow past it.
    static constexpr int capacity = 1024;

    explicit CellPictureDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // How many pictures the style drew: the misses, not the paints.
    int picturesMade() const { return picturesMade_; }
    int picturesKept() const { return int(pictures_.size()); }

    struct Key {
        QString text;
        int width = 0;
        int height = 0;
        int state = 0;
        int alignment = 0;
        int features = 0;
        int elide = 0;
        qreal pixelRatio = 1;
        QString font;
        QRgb text_ = 0;
        QRgb highlightedText = 0;
        QRgb highlight = 0;
        QRgb behind = 0;
        int backgroundStyle = 0;
        QRgb background = 0;
        qint64 palette = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };

private:
    mutable QHash<Key, QPixmap> pictures_;
    mutable int picturesMade_ = 0;
};

size_t qHash(const CellPictureDelegate::Key& key, size_t seed = 0);

}  // namespace lumetrax
