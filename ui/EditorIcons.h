// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

namespace quorandel::ui {

// The editor's button icons, drawn here at every size asked for.
QIcon fileTypesIcon(); // an arrow leaving a box
QIcon browseIcon();    // a folder
QIcon testIcon();      // a flask
QIcon examplesIcon();  // a round play button

} // namespace quorandel::ui
