// ScriptPaths: tilde expansion and folder listings for the file natives.
#include "app/scripting/ScriptPaths.hpp"

#include <dirent.h>
#include <fnmatch.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include <QDir>

#include "core/model/UnicodeText.hpp"

namespace lumetrax::ScriptPaths {

namespace {

std::string homeOf(const std::string& user) {
    if (user.empty()) return QDir::homePath().toStdString();
    // getpwnam_r with a buffer of its own: the plain call shares static storage.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    passwd entry{};
    passwd* found = nullptr;
    if (getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return {};
    return found->pw_dir;
}

}  // namespace

std::string expandTilde(const std::string& path) {
    if (path.empty() || path.front() != '~') return path;
    const std::size_t slash = path.find('/');
    const std::string user = path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    const std::string home = homeOf(user);
    if (home.empty()) return path;
    return home + (slash == std::string::npos ? std::string() : path.substr(slash));
}

std::vector<std::string> list(const std::string& folder, const std::string& pattern) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.empty() || name.front() == '.') continue;
            if (::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) names.push_back(name);
        }
        ::closedir(dir);
    }
    // readdir's order is the file system's; sorting by name first makes ties come out the same
    // everywhere before the stable natural sort.
    std::sort(names.begin(), names.end());
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return UnicodeText::naturalCompare(a, b) < 0;
    });
    std::string prefix = folder;
    while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
    if (prefix != "/") prefix += '/';
    std::vector<std::string> paths;
    paths.reserve(names.size());
    for (const std::string& name : names) paths.push_back(prefix + name);
    return paths;
}

}  // namespace lumetrax::ScriptPaths
