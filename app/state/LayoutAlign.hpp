// LayoutAlign: how the other freely placed items of a page layout are lined up with one
// reference item: its left edge, its top edge, its size, its width or its height. Never stored;
// AppState names it AppState::LayoutAlign.
#pragma once

namespace lumetrax {

enum class LayoutAlign { leftEdges, topEdges, sameSize, sameWidth, sameHeight };

}  // namespace lumetrax
