// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
namespace quorandel::ui {

Translations::Translations(const QLocale& locale) {
    // QLocale::system() follows LANGUAGE before LANG, and load() tries each of its languages in turn.
    qtLoaded_ = qt_.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
                QCoreApplication::installTranslator(&qt_);
    // Ours are built into the program, so that nothing needs installing beside it.
    ownLoaded_ =
        own_.load(locale, QStringLiteral("quorandel"), QStringLiteral("_"), QStringLiteral(":/i18n")) &&
        QCoreApplication::installTranslator(&own_);
}

Translations::~Translations() {
    if (ownLoaded_)
        QCoreApplication::removeTranslator(&own_);
    if (qtLoaded_)
        QCoreApplication::removeTranslator(&qt_);
}

} // namespace quorandel::ui
