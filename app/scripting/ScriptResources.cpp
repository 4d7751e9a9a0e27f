// The built-in script files. Their resource is compiled into the application library, which may
// be a static library: registering it here, where it is read, keeps the linker from leaving it out.
#include "app/scripting/ScriptResources.hpp"

#include <QFile>

// At global scope: the macro declares the resource's registration function where it is used.
static void registerScripts() {
    Q_INIT_RESOURCE(ScriptResources);
}

namespace lumetrax::ScriptResources {

QByteArray read(const QString& name) {
    static const bool registered = (registerScripts(), true);
    Q_UNUSED(registered);
    QFile file(QStringLiteral(":/scripting/") + name);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

}  // namespace lumetrax::ScriptResources
