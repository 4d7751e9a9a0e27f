// DragPayload: the text that carries a navigator row through drag and drop: "ws:", "g:", "l:"
// or "f:" followed by the item's UUID in upper-case text, placed in the drag data as plain text.
// Reading is tolerant: leading colons are skipped and the UUID may be of either case.
#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "app/state/SidebarItem.hpp"

class QMimeData;

namespace lumetrax::DragPayload {

QString text(const SidebarItem& item);

// The item the text names; none for anything that is not a payload. Whether the item exists is
// not looked at.
std::optional<SidebarItem> item(const QString& text);

// Drag data holding the item's payload as its text.
std::unique_ptr<QMimeData> mimeData(const SidebarItem& item);

// The item named by the plain text of dropped data; none without text or for another text.
std::optional<SidebarItem> item(const QMimeData& data);

}  // namespace lumetrax::DragPayload
