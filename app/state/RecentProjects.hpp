// RecentProjects: the projects opened or saved last, newest first, kept across runs in the user
// defaults under "LumetraxRecentProjects" for File > Open Recent.
#pragma once

#include <QString>
#include <QStringList>

namespace lumetrax::RecentProjects {

inline constexpr int most = 10;

// The remembered paths, newest first, at most `most`.
QStringList paths();
// Puts the file first, once; the oldest beyond `most` leave the list.
void add(const QString& path);
void remove(const QString& path);
void clear();

}  // namespace lumetrax::RecentProjects
