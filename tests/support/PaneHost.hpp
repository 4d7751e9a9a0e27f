// A window for a pane under test, holding it as the main window holds the application's panes.
#pragma once

#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

namespace lumetrax::testing {

// Shows `pane` filling a window of `size` (without one, of the size the pane asks for). The
// window's minimum is its own once it is made, as the main window's is: whatever the pane shows
// later never changes the size constraints of a window that exists (which a desktop answers by
// resizing the window, and the offscreen platform by a notice). A pane shown bare as a window of
// its own would change them at each change of its content. The pane goes back to being parentless
// when the host goes, so that a pane living longer than its host is not deleted with it.
class PaneHost : public QWidget {
public:
    explicit PaneHost(QWidget& pane, QSize size = QSize()) : pane_(&pane) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // The window's minimum is set here once; its layout never changes it.
        layout->setSizeConstraint(QLayout::SetNoConstraint);
        layout->addWidget(&pane);
        pane.show();
        ensurePolished();
        setMinimumSize(minimumSizeHint());
        if (size.isValid())
            resize(size);
        else
            adjustSize();
        show();
    }
    ~PaneHost() override {
        if (!pane_) return;
        pane_->hide();
        pane_->setParent(nullptr);
    }

private:
    QPointer<QWidget> pane_;
};

}  // namespace lumetrax::testing
