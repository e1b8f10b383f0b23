#pragma once

#include <QDialog>
#include <functional>
#include <string>

namespace quorandel::testing {

// Desktop data of our own (mime types and applications), put in place through the XDG variables before
// GLib first reads them: extensions qtest, qnote and qdoc; qtest opens with "Probe Viewer" (its
// default, with the action "Edit"), "Probe Other" and "Save & Share".
void installDesktopFixture(const std::string& root);
// The command line the fixture's applications run: the probe program in quotes.
std::string fixtureProbe();

// Runs step once dialog is up as the active modal window; the step may block in a nested dialog.
// Whatever is still modal after a generous time is closed, so a missed answer fails instead of hanging.
void whenModal(QDialog* dialog, std::function<void()> step);
// The same for the first modal dialog of type T that comes up (message boxes, the folder picker).
void whenModalWidget(const std::function<bool(QWidget*)>& matches, std::function<void(QWidget*)> step);

} // namespace quorandel::testing
