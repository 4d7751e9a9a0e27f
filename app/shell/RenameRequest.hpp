// RenameRequest: how a navigator row asks for its rename alert. The row passes its item and the
// name to start from; the navigator writes the name into the alert's field and then opens it.
#pragma once

#include <functional>

#include <QString>

#include "app/state/SidebarItem.hpp"

namespace lumetrax {

using RenameRequest = std::function<void(const SidebarItem& item, const QString& currentName)>;

}  // namespace lumetrax
