// ManualWebView: the help window's view of the manual, a text browser over "manual.html" of the
// Help folder (or a short fallback page when the build has none). It is fed the anchor request
// and the search request of its window; each new counter value acts exactly once. Anchor requests
// that arrive before the page is on screen wait for it; the latest one wins. Links to http and
// https addresses go to the desktop's browser and the page stays; in-page anchors and other pages
// of the Help folder open here; every other link is ignored.
#pragma once

#include <cstdint>
#include <optional>

#include <QString>
#include <QTextBrowser>

namespace lumetrax {

class ManualWebView : public QTextBrowser {
    Q_OBJECT
public:
    // What the window hands the view on every update.
    struct Inputs {
        std::optional<QString> anchor;  // an element id of the manual; none: the top of the page
        std::int64_t anchorRequest = 0;
        QString searchText;
        std::int64_t searchRequest = 0;
    };

    // Loads the manual; the first inputs' anchor is shown once the page is on screen.
    explicit ManualWebView(const Inputs& inputs, QWidget* parent = nullptr);

    // Acts on the counters that changed since the last update.
    void update(const Inputs& inputs);

    // The anchor's letters and digits (of any script), "-" and "_"; everything else is dropped.
    static QString anchorID(const QString& anchor);
    // The page shown when the Help folder is missing.
    static QString fallbackPage();

    // Whether the page has been on screen, so that anchor requests scroll at once.
    bool isLoaded() const { return loaded_; }
    const std::optional<QString>& pendingAnchor() const { return pendingAnchor_; }
    // The Help folder the manual came from; none while the fallback page shows.
    const std::optional<QString>& helpFolder() const { return helpFolder_; }

protected:
    void showEvent(QShowEvent* event) override;
    // Pictures and style sheets come from the Help folder only.
    QVariant loadResource(int type, const QUrl& name) override;

private:
    void scrollTo(const QString& anchor);
    bool hasAnchor(const QString& id) const;
    void find(const QString& text);
    void follow(const QUrl& link);
    // The local file of a link when it lies inside the Help folder (symbolic links resolved).
    std::optional<QString> helpFile(const QUrl& url) const;

    std::optional<QString> helpFolder_;
    bool loaded_ = false;
    std::optional<QString> pendingAnchor_;
    std::int64_t lastAnchorRequest_ = -1;
    std::int64_t lastSearchRequest_ = 0;
};

}  // namespace lumetrax
