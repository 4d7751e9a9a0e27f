// DialogTranslations: Qt's own translations of its standard dialogs and buttons, installed at
// start for the language chosen before (or the user's languages when following the system).
#pragma once

#include <QString>

namespace lumetrax::DialogTranslations {

// Installs the translation of Qt's standard texts for the language saved under
// AppLanguage::dialogLanguagesKey, or for the user's preferred languages when none is saved;
// replaces the one installed by an earlier call. Returns the name of the loaded catalogue
// ("qtbase_ja"), or an empty text when none was found (the dialogs then stay in English).
// Needs the application object; a change of the choice takes effect at the next start.
QString install();

}  // namespace lumetrax::DialogTranslations
