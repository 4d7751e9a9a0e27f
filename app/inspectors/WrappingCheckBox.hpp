// WrappingCheckBox: a check box whose text continues on further lines when the inspector column is
// too narrow for it, instead of widening the column's contents past its edge. It stays a
// QCheckBox in every other respect: the whole box and text answer to clicks.
#pragma once

#include <QCheckBox>

namespace lumetrax {

class WrappingCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit WrappingCheckBox(const QString& text, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    // The indicator's width and the gap after it; the text's rectangle for a given width.
    int textOffset() const;
    QRect textRect(int width, int height) const;
};

}  // namespace lumetrax
