// SymbolImage: the icons of the tool bar, tiles and pages, asked for by the symbol names the
// views use ("folder", "tablecells", "cube", "chart.xyaxis.line" ...). Each name maps to an icon
// of the desktop's theme with the same role, and to one of Qt's standard icons where the theme
// has none; the graph tools, which neither provides, are drawn (ToolGlyphs). Every name the
// views use gives some picture.
#pragma once

#include <QIcon>
#include <QString>

namespace lumetrax::SymbolImage {

QIcon icon(const QString& name);

}  // namespace lumetrax::SymbolImage
