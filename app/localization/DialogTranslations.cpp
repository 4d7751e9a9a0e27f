// Loading of Qt's translation catalogue for the standard dialogs.
#include "app/localization/DialogTranslations.hpp"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QSettings>
#include <QStringList>
#include <QTranslator>

#include "app/localization/AppLanguage.hpp"

namespace lumetrax::DialogTranslations {
namespace {

// Keeps at most one Qt catalogue installed: install() takes out its earlier one, then tries the
// saved or preferred languages in turn until a file loads. This pointer clears itself when the
// translator is deleted, by install() or with the application that owns it, so a later call does
// not touch a dead object.
QPointer<QTranslator> installed;

QStringList dialogLanguages() {
    const QVariant value = QSettings().value(AppLanguage::dialogLanguagesKey);
    QStringList languages = value.toStringList();
    // Empty entries name no language; a list of nothing else counts as no choice.
    languages.removeAll(QString());
    return languages.isEmpty() ? AppLanguage::preferredLanguages() : languages;
}

}  // namespace

QString install() {
    auto* app = QCoreApplication::instance();
    if (!app) return {};
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const QString& language : dialogLanguages()) {
        auto* translator = new QTranslator(app);
        // QLocale turns "zh-Hans" into zh_CN and tries the more specific names first.
        if (translator->load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator);
            installed = translator;
            return QFileInfo(translator->filePath()).completeBaseName();
        }
        // As a child of the application, a translator that loaded nothing would otherwise stay
        // until the application object goes.
        delete translator;
    }
    return {};
}

}  // namespace lumetrax::DialogTranslations
