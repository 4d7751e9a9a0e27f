// ScriptPrelude: the prelude text, ScriptPrelude.js, which the build carries as a resource.
#include "app/scripting/ScriptPrelude.hpp"

#include "app/scripting/ScriptResources.hpp"

namespace lumetrax::ScriptPrelude {

const std::string& text() {
    static const std::string prelude = [] {
        const QByteArray bytes = ScriptResources::read(QStringLiteral("ScriptPrelude.js"));
        // Only a broken build lacks it; the engine's set-up then logs this error.
        if (bytes.isEmpty()) return std::string("throw new Error(\"the script prelude is missing\");");
        return bytes.toStdString();
    }();
    return prelude;
}

}  // namespace lumetrax::ScriptPrelude
