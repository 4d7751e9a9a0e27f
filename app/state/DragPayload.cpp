// Writing and reading the drag payload of navigator rows.
#include "app/state/DragPayload.hpp"

#include <string>
#include <type_traits>
#include <variant>

#include <QMimeData>

namespace lumetrax::DragPayload {

namespace {

template <class Case>
constexpr const char* prefixOf() {
    if constexpr (std::is_same_v<Case, sidebar::Worksheet>)
        return "ws";
    else if constexpr (std::is_same_v<Case, sidebar::Graph>)
        return "g";
    else if constexpr (std::is_same_v<Case, sidebar::Layout>)
        return "l";
    else
        return "f";
}

}  // namespace

QString text(const SidebarItem& item) {
    return std::visit(
        [](const auto& c) {
            using Case = std::decay_t<decltype(c)>;
            return QString::fromLatin1(prefixOf<Case>()) + QLatin1Char(':') + QString::fromStdString(c.id.string());
        },
        item);
}

std::optional<SidebarItem> item(const QString& text) {
    // At most one split at a colon, empty parts left out: colons before the kind are skipped,
    // and everything after the first colon that follows it is the UUID text.
    const qsizetype begin = [&] {
        qsizetype i = 0;
        while (i < text.size() && text[i] == QLatin1Char(':')) ++i;
        return i;
    }();
    const qsizetype colon = text.indexOf(QLatin1Char(':'), begin);
    if (begin == text.size() || colon < 0) return std::nullopt;
    const QString kind = text.mid(begin, colon - begin);
    const std::optional<Uuid> id = Uuid::parse(text.mid(colon + 1).toStdString());
    if (!id) return std::nullopt;
    if (kind == QLatin1String("ws")) return sidebar::Worksheet{*id};
    if (kind == QLatin1String("g")) return sidebar::Graph{*id};
    if (kind == QLatin1String("l")) return sidebar::Layout{*id};
    if (kind == QLatin1String("f")) return sidebar::Folder{*id};
    return std::nullopt;
}

std::unique_ptr<QMimeData> mimeData(const SidebarItem& item) {
    auto data = std::make_unique<QMimeData>();
    data->setText(text(item));
    return data;
}

std::optional<SidebarItem> item(const QMimeData& data) {
    if (!data.hasText()) return std::nullopt;
    return item(data.text());
}

}  // namespace lumetrax::DragPayload
