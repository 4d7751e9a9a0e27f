// ToolGlyphs: the pictures of the graph tools (select, zoom, pan, data reader, X range, mask,
// baseline anchors, rescale) and of 3D rotation, which no icon theme or standard icon provides.
// Each is drawn as lines in the palette's text colour at whatever size it is asked for.
#pragma once

#include <QIcon>
#include <QString>

namespace lumetrax::ToolGlyphs {

// The glyph of a tool's symbol name ("cursorarrow", "plus.magnifyingglass", "hand.draw", "scope",
// "arrow.left.and.right.square", "eye.slash", "mappin.and.ellipse",
// "arrow.up.left.and.down.right.magnifyingglass", "rotate.3d"); a null icon for any other name.
QIcon icon(const QString& name);

}  // namespace lumetrax::ToolGlyphs
