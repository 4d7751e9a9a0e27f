// Dropped navigator payloads read and moved.
#include "app/shell/NavigatorDrop.hpp"

#include <QMimeData>
#include <QStringList>

#include "app/state/AppState.hpp"

namespace lumetrax::NavigatorDrop {

std::vector<SidebarItem> items(const QMimeData& data) {
    std::vector<SidebarItem> found;
    if (!data.hasText()) return found;
    // Several rows travel as several lines of one text.
    const QStringList texts = data.text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString text : texts) {
        if (text.endsWith(QLatin1Char('\r'))) text.chop(1);
        if (auto item = AppState::itemFromDrag(text)) found.push_back(*item);
    }
    return found;
}

bool moveInto(AppState& state, const std::optional<Uuid>& folder, const QMimeData& data) {
    const std::vector<SidebarItem> dropped = items(data);
    for (const SidebarItem& item : dropped) state.move(item, folder);
    return !dropped.empty();
}

}  // namespace lumetrax::NavigatorDrop
