// HeadElidedLabel: one line of text that, when too long for its width, is cut at its head so
// that its end stays visible (a folder path shows the folder it leads to).
#pragma once

#include <QLabel>

namespace lumetrax {

class HeadElidedLabel final : public QLabel {
    Q_OBJECT

public:
    explicit HeadElidedLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return full_; }

    // Wide enough for the whole text; it may shrink to nothing.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();
    QString full_;
};

}  // namespace lumetrax
