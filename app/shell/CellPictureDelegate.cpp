// The worksheet grid's delegate that draws kept cell pictures.
#include "app/shell/CellPictureDelegate.hpp"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPainter>

namespace lumetrax {

// Paints a cell either from a store of pictures or straight through the style. A plain text cell
// is looked up by its Key; a hit copies the stored picture to the cell's place, while a miss lets
// the style draw into a new picture, which is stored and then copied the same way. The store and
// the miss counter are mutable because paint() is const.
CellPictureDelegate::CellPictureDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

size_t qHash(const CellPictureDelegate::Key& k, size_t seed) {
    // Leaves out elide, pixelRatio, font, highlightedText and backgroundStyle. Keys that differ
    // only there share a hash value but stay apart, because equality compares every field.
    return qHashMulti(seed, k.text, k.width, k.height, k.state, k.alignment, k.features, k.text_, k.background,
                      k.highlight, k.behind, k.palette);
}

void CellPictureDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const auto* view = qobject_cast<const QAbstractScrollArea*>(opt.widget);
    // Only plain text cells over a plain background are kept: anything else is drawn as it comes.
    const QBrush behind = view ? view->viewport()->palette().brush(view->viewport()->backgroundRole()) : QBrush();
    // The features test holds only when no bit besides HasDisplay is set, so a cell with a check
    // box, an icon or wrapped text is not kept. A scaled or rotated painter is refused too, since
    // a stored picture can only be moved.
    const bool plain = view && !opt.text.isEmpty() && opt.features == (opt.features & QStyleOptionViewItem::HasDisplay) &&
                       behind.style() == Qt::SolidPattern && behind.color().alpha() == 255 &&
                       (opt.backgroundBrush.style() == Qt::NoBrush || opt.backgroundBrush.style() == Qt::SolidPattern) &&
                       painter->transform().type() <= QTransform::TxTranslate && opt.rect.isValid();
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    if (!plain) {
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        return;
    }
    const qreal ratio = painter->device()->devicePixelRatio();
    Key key;
    key.text = opt.text;
    key.width = opt.rect.width();
    key.height = opt.rect.height();
    key.state = int(opt.state);
    key.alignment = int(opt.displayAlignment);
    key.features = int(opt.features);
    key.elide = int(opt.textElideMode);
    key.pixelRatio = ratio;
    key.font = opt.font.key();
    // The colour groups are folded into one number. The factors keep equal colours from cancelling
    // out: a plain XOR of two equal values would give 0 whatever the colour.
    key.text_ = opt.palette.color(QPalette::Active, QPalette::Text).rgba() ^
                opt.palette.color(QPalette::Inactive, QPalette::Text).rgba() * 31u ^
                opt.palette.color(QPalette::Disabled, QPalette::Text).rgba() * 131u;
    key.highlightedText = opt.palette.color(QPalette::Active, QPalette::HighlightedText).rgba() ^
                          opt.palette.color(QPalette::Inactive, QPalette::HighlightedText).rgba() * 31u;
    key.highlight = opt.palette.color(QPalette::Active, QPalette::Highlight).rgba() ^
                    opt.palette.color(QPalette::Inactive, QPalette::Highlight).rgba() * 31u;
    key.behind = behind.color().rgba();
    key.backgroundStyle = int(opt.backgroundBrush.style());
    key.background = opt.backgroundBrush.color().rgba();
    // The widget's own palette stands for every other colour the style may use (its cache key
    // changes whenever the palette does).
    key.palette = opt.widget->palette().cacheKey();

    auto kept = pictures_.constFind(key);
    if (kept == pictures_.constEnd()) {
        // The picture is sized in device pixels: a cell of 100 by 20 at a ratio of 1.5 needs 150
        // by 30.
        QPixmap picture(QSize(qRound(opt.rect.width() * ratio), qRound(opt.rect.height() * ratio)));
        picture.setDevicePixelRatio(ratio);
        picture.fill(behind.color());
        {
            QPainter p(&picture);
            p.setFont(painter->font());
            p.setPen(painter->pen());
            p.setBrush(painter->brush());
            p.setRenderHints(painter->renderHints());
            p.setLayoutDirection(painter->layoutDirection());
            QStyleOptionViewItem at = opt;
            // Drawn at the origin, since the key holds the cell's size but not its place; one
            // picture serves equal cells anywhere in the grid.
            at.rect = QRect(QPoint(0, 0), opt.rect.size());
            style->drawControl(QStyle::CE_ItemViewItem, &at, &p, opt.widget);
        }
        ++picturesMade_;
        // Emptied before the insertion, so the store never holds more than capacity pictures.
        // Clearing invalidates iterators, which is harmless here because kept is assigned anew by
        // the insertion.
        if (pictures_.size() >= capacity) pictures_.clear();
        kept = pictures_.insert(key, picture);
    }
    painter->drawPixmap(opt.rect.topLeft(), *kept);
}

}  // namespace lumetrax
