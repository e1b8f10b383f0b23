// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace quorandel::testing {

// Desktop data of our own (mime types and applications), put in place through the XDG variables. GLib
// reads those folders once, so this runs before anything asks it about file types.
//   extensions: qtest, qnote (no application), qdoc (no application);
//   qtest opens with "Probe Viewer" (its default, with the action "Edit"), "Probe Other" and
//   "Save & Share"; the scheme qdtest: opens with "Probe Url".
// probe is the command line the applications run (the probe program, quoted); each application adds
// its own first argument: viewer, edit --file=, other, share, url.
void installDesktopFixture(const std::string& root, const std::string& probe);

} // namespace quorandel::testing
