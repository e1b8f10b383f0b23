// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "config/Settings.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorandel {

// The maker's products known to the update check, each with the key of its line in the reply.
enum class ProgramName { pn_Tessaly, pn_Brevik, pn_Olmaran, pn_Quorandel, pn_Vintrel };
const char* programKey(ProgramName pn);

// Our own fixed addresses. The update endpoint's address can be replaced by UPDATE_URL; its path stays.
inline constexpr const char* kWebsiteUrl = "https://www.dastmoor.com/";
inline constexpr const char* kHomePageUrl = "https://www.dastmoor.com/quorandel/";
inline constexpr const char* kUpdateEndpoint = "http://www.dastmoor.com/cms/update.php";
inline constexpr const char* kUpdatePath = "/cms/update.php";
inline constexpr int kUpdateTimeoutMs = 15000;
inline constexpr std::size_t kUpdateReplyLimit = 64 * 1024;

// UPDATE_URL of [UI_SETTINGS], or empty: the settings' optional entry, never written.
std::string readUpdateUrl(const Settings& settings);

// major.minor, each a whole number: "1.06" and "1.6" are the same version, "1.7" is newer than both.
struct Version {
    unsigned long major = 0;
    unsigned long minor = 0;
    friend auto operator<=>(const Version&, const Version&) = default;
};
// Digits, optionally a dot and more digits, blanks around allowed; anything else is no version.
std::optional<Version> parseVersion(std::string_view text);

enum class UpdateOutcome {
    Newer,      // a newer official version exists: offer the web site
    Newest,     // "Your program is the newest official version."
    NotFound,   // "Unable to find an official version"
    Unreadable, // "Unable to contact website"
};
// The reply's bytes (a byte-order mark selects UTF-8 or UTF-16): the first line that begins with the
// product's key, without regard to case; its version is the text between the first and a second "=".
UpdateOutcome evaluateUpdateReply(const std::string& reply, ProgramName pn, Version local);
// The notice for an outcome; empty for Newer, which shows the update dialog instead.
std::string updateOutcomeText(UpdateOutcome outcome);

} // namespace quorandel
