// ScriptPrelude: the prelude text, ScriptPrelude.js, which the build carries as a resource.
#include "app/scripting/ScriptPrelude.hpp"

#include <QFile>

namespace lumetrax::ScriptPrelude {

const std::string& text() {
    static const std::string prelude = [] {
        QFile file(QStringLiteral(":/scripting/ScriptPrelude.js"));
        // Only a broken build lacks it; the engine's set-up then logs this error.
        if (!file.open(QIODevice::ReadOnly)) return std::string("throw new Error(\"the script prelude is missing\");");
        return file.readAll().toStdString();
    }();
    return prelude;
}

}  // namespace lumetrax::ScriptPrelude
