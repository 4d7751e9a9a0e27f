// SidebarItem: one item of the project navigator (a worksheet, graph, page layout or folder,
// each by UUID), the type of the selection. Equal when case and UUID are equal; std::hash of
// the variant combines both.
#pragma once

#include <variant>

#include "app/state/VariantCase.hpp"

namespace lumetrax {

namespace sidebar {
struct WorksheetTag;
struct GraphTag;
struct LayoutTag;
struct FolderTag;
using Worksheet = IdCase<WorksheetTag>;
using Graph = IdCase<GraphTag>;
using Layout = IdCase<LayoutTag>;
using Folder = IdCase<FolderTag>;
}  // namespace sidebar

using SidebarItem = std::variant<sidebar::Worksheet, sidebar::Graph, sidebar::Layout, sidebar::Folder>;

// The UUID the item names, whatever its case.
inline Uuid itemID(const SidebarItem& item) {
    return std::visit([](const auto& c) { return c.id; }, item);
}

}  // namespace lumetrax
