// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <cstring>

namespace quorandel::ui {

QString Translations::OwnTranslator::translate(const char* context, const char* sourceText,
                                               const char* disambiguation, int n) const {
    static constexpr char prefix[] = "quorandel::ui::";
    if (context != nullptr && std::strncmp(context, prefix, sizeof prefix - 1) == 0)
        context += sizeof prefix - 1;
    return QTranslator::translate(context, sourceText, disambiguation, n);
}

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
