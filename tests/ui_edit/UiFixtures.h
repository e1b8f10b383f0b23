// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <functional>
#include <string>

namespace quorandel::testing {

// The command line the desktop fixture's applications run: the probe program in quotes.
std::string fixtureProbe();

// Runs step once dialog is up as the active modal window; the step may block in a nested dialog.
// Whatever is still modal after a generous time is closed, so a missed answer fails instead of hanging.
void whenModal(QDialog* dialog, std::function<void()> step);
// The same for the first modal dialog of type T that comes up (message boxes, the folder picker).
void whenModalWidget(const std::function<bool(QWidget*)>& matches, std::function<void(QWidget*)> step);

} // namespace quorandel::testing
