// ElidedLabel: one line of text that shows as much of itself as its width allows, ending in "…"
// when cut. It asks for no width of its own, so a long text never widens the row it sits in; its
// text() stays the whole text.
#pragma once

#include <QLabel>

namespace lumetrax {

class ElidedLabel final : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // The whole text when there is room; it may shrink to nothing.
    QSize minimumSizeHint() const override;
    // Whether the text is cut at the width the label has now.
    bool isElided() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace lumetrax
