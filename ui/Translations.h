// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>
#include <QTranslator>

namespace quorandel::ui {

// The windows' texts and Qt's own (its buttons and boxes) in the language of a locale, installed in the
// application for as long as this lives. A language without a translation keeps the English texts. Only
// the windows are translated: the log, standard error and the stored settings keep their bytes.
class Translations {
public:
    explicit Translations(const QLocale& locale = QLocale::system());
    ~Translations();
    Translations(const Translations&) = delete;
    Translations& operator=(const Translations&) = delete;

    // Whether the program's own texts were found for the locale.
    bool ownLoaded() const { return ownLoaded_; }

private:
    QTranslator qt_;
    QTranslator own_;
    bool qtLoaded_ = false;
    bool ownLoaded_ = false;
};

} // namespace quorandel::ui
