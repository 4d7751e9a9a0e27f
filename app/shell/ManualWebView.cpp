// The manual's view: loading, anchor and search requests, and the link policy.
#include "app/shell/ManualWebView.hpp"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QScrollBar>
#include <QShowEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "app/state/HelpResources.hpp"
#include "app/state/TrimBlanks.hpp"

namespace lumetrax {

namespace {

bool isWebAddress(const QUrl& url) {
    const QString scheme = url.scheme();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool isPage(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("html") || suffix == QLatin1String("htm");
}

}  // namespace

ManualWebView::ManualWebView(const Inputs& inputs, QWidget* parent) : QTextBrowser(parent) {
    setObjectName(QStringLiteral("manual"));
    setOpenLinks(false);
    setMinimumSize(640, 480);
    connect(this, &QTextBrowser::anchorClicked, this, &ManualWebView::follow);

    if (const auto folder = HelpResources::directory()) {
        helpFolder_ = QFileInfo(*folder).canonicalFilePath();
        setSource(QUrl::fromLocalFile(QDir(*helpFolder_).filePath(QStringLiteral("manual.html"))));
    } else {
        setHtml(fallbackPage());
    }
    // A window opened for a section scrolls there once the page is on screen, and its first
    // update does not scroll again.
    pendingAnchor_ = inputs.anchor;
    lastAnchorRequest_ = inputs.anchorRequest;
}

QString ManualWebView::fallbackPage() {
    return QString::fromUtf8(
        "<html><body style=\"font-family:sans-serif;color:#555\">"
        "<div style=\"margin:40px\">"
        "<h2>Lumetrax</h2>"
        "<p>本软件未附带用户手册。请使用打包发布的应用程序。</p>"
        "<p>The user manual was not bundled with this build.</p>"
        "</div></body></html>");
}

QString ManualWebView::anchorID(const QString& anchor) {
    QString id;
    // By code point, so that letters outside the basic plane count as letters.
    for (const char32_t c : anchor.toUcs4()) {
        if (QChar::isLetterOrNumber(c) || c == U'-' || c == U'_') id += QString::fromUcs4(&c, 1);
    }
    return id;
}

void ManualWebView::update(const Inputs& inputs) {
    if (inputs.anchorRequest != lastAnchorRequest_) {
        lastAnchorRequest_ = inputs.anchorRequest;
        if (loaded_)
            scrollTo(inputs.anchor.value_or(QString()));
        else
            pendingAnchor_ = inputs.anchor;
    }
    if (inputs.searchRequest != lastSearchRequest_) {
        lastSearchRequest_ = inputs.searchRequest;
        const QString text = trimBlanks(inputs.searchText);
        if (!text.isEmpty()) find(text);
    }
}

void ManualWebView::showEvent(QShowEvent* event) {
    QTextBrowser::showEvent(event);
    if (loaded_ || event->spontaneous()) return;
    // The page is laid out for its width once it is on screen; a parked anchor scrolls now.
    loaded_ = true;
    if (pendingAnchor_) scrollTo(*pendingAnchor_);
    pendingAnchor_.reset();
}

void ManualWebView::scrollTo(const QString& anchor) {
    const QString id = anchorID(anchor);
    if (id.isEmpty()) {
        verticalScrollBar()->setValue(0);
        return;
    }
    // An id that names no element leaves the page where it is (the text browser would go to
    // the top).
    if (hasAnchor(id)) scrollToAnchor(id);
}

bool ManualWebView::hasAnchor(const QString& id) const {
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (block.charFormat().anchorNames().contains(id)) return true;
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().anchorNames().contains(id)) return true;
    }
    return false;
}

void ManualWebView::find(const QString& text) {
    // From the end of the current match, then once more from the top: the search wraps around.
    QTextCursor found = document()->find(text, textCursor());
    if (found.isNull()) found = document()->find(text, 0);
    if (!found.isNull()) setTextCursor(found);
}

std::optional<QString> ManualWebView::helpFile(const QUrl& url) const {
    if (!helpFolder_ || !url.isLocalFile()) return std::nullopt;
    const QString file = QFileInfo(url.toLocalFile()).canonicalFilePath();
    if (file.isEmpty() || !file.startsWith(*helpFolder_ + QLatin1Char('/'))) return std::nullopt;
    return file;
}

void ManualWebView::follow(const QUrl& link) {
    if (isWebAddress(link)) {
        QDesktopServices::openUrl(link);
        return;
    }
    // A bare "#section" stays on this page.
    if (link.isRelative() && link.path().isEmpty() && link.hasFragment()) {
        scrollTo(link.fragment());
        return;
    }
    const QUrl target = source().resolved(link);
    const auto file = helpFile(target);
    if (!file || !isPage(*file)) return;
    if (QFileInfo(source().toLocalFile()).canonicalFilePath() == *file) {
        scrollTo(target.fragment());
        return;
    }
    QUrl page = QUrl::fromLocalFile(*file);
    page.setFragment(anchorID(target.fragment()));
    setSource(page);
}

QVariant ManualWebView::loadResource(int type, const QUrl& name) {
    // While the first page loads it may not be the source yet; its pictures are beside it.
    const QUrl base = source().isEmpty() && helpFolder_
                          ? QUrl::fromLocalFile(QDir(*helpFolder_).filePath(QStringLiteral("manual.html")))
                          : source();
    const QUrl target = base.resolved(name);
    if (!helpFile(target)) return {};
    return QTextBrowser::loadResource(type, target);
}

}  // namespace lumetrax
