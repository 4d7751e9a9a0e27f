// WrapRow: a row of controls that continues on the next line when the inspector column is too
// narrow for all of them, so that no button is cut off at the column's edge. Each line shares its
// spare width among the controls that may grow, as a plain row does.
#pragma once

#include <QLayout>
#include <QList>

namespace lumetrax {

class WrapRow : public QLayout {
public:
    explicit WrapRow(QWidget* parent = nullptr);
    ~WrapRow() override;

    // Makes a widget holding the given widgets in a wrapping row without margins.
    static QWidget* of(std::initializer_list<QWidget*> widgets);

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the items out within rect (or only measures); the height used.
    int arrange(const QRect& rect, bool place) const;
    int gap() const;

    QList<QLayoutItem*> items_;
};

}  // namespace lumetrax
