// ScriptEngine::examples: the example scripts of the script window. Their texts are the files
// under examples/, built into the program (ScriptResources).
#include "app/scripting/ScriptEngine.hpp"
#include "app/scripting/ScriptResources.hpp"

namespace lumetrax {

namespace {

QString exampleCode(const QString& id) {
    return QString::fromUtf8(ScriptResources::read(QStringLiteral("examples/") + id + QStringLiteral(".js")));
}

}  // namespace

const std::vector<ScriptEngine::Example>& ScriptEngine::examples() {
    static const std::vector<Example> list = [] {
        const std::pair<const char*, const char*> entries[] = {
            {"batchFit", "Batch: fit every file in a folder and collect the results"},
            {"formulas", "Column math, formulas and statistics"},
            {"format", "Plot and format a graph, then export it"},
            {"peaks", "Peak table for every Y column"},
            {"surface", "3D surface from in-situ spectra"},
        };
        std::vector<Example> made;
        for (const auto& [id, title] : entries) {
            const QString key = QString::fromLatin1(id);
            made.push_back({key, QString::fromUtf8(title), exampleCode(key)});
        }
        return made;
    }();
    return list;
}

}  // namespace lumetrax
