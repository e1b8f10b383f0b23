// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/AutostartEntry.h"

#include "base/Text.h"
#include "config/AtomicFile.h"

#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

namespace quorandel {
namespace fs = std::filesystem;

namespace {

// Compared with a trimmed line, so an indented header or one with a CRLF line end still counts as
// the main group.
constexpr std::string_view kMainGroup = "[Desktop Entry]";
// The entry earlier versions wrote; replaced, so that the session never starts two copies.
constexpr const char* kOldEntry = "quorandel.desktop";

// The new entry's file name; autostartEnabled, enableAutostart and disableAutostart each handle it
// together with kOldEntry.
std::string entryName() {
    return std::string(kDesktopId) + ".desktop";
}

// Keys the autostart entry sets itself, or that would keep the session from running its Exec line.
bool replacedKey(std::string_view key) {
    // An exact, case-sensitive match; keyOf has already cut off any [locale], so "Exec[de]" is
    // dropped as well as "Exec".
    for (const std::string_view name :
         {"Exec", "TryExec", "Hidden", "DBusActivatable", "Actions", "X-GNOME-Autostart-enabled",
          "X-GNOME-Autostart-Delay", "X-KDE-autostart-after", "X-LXQt-Need-Tray"})
        if (key == name)
            return true;
    return false;
}

// Blanks and tabs go from both ends, a carriage return only from the end, so CRLF files parse like
// LF files.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The key of a "key=value" line (a localised key with its [locale]), or nothing.
std::string_view keyOf(std::string_view line) {
    // A line without "=" (a blank line or a comment) gives an empty key, which replacedKey never
    // matches, so such lines are kept.
    const auto equals = line.find('=');
    if (equals == std::string_view::npos)
        return {};
    std::string_view key = trimmed(line.substr(0, equals));
    // Example: "Name[fr] = X" gives "Name".
    if (const auto bracket = key.find('['); bracket != std::string_view::npos)
        key = key.substr(0, bracket);
    return key;
}

// Views into text, so the string must outlive the result; a final newline adds no empty element,
// but blank lines inside are kept as empty views.
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> result;
    while (!text.empty()) {
        const auto end = text.find('\n');
        result.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return result;
}

// The value of a key of the main group in an entry file, or nothing.
std::string mainGroupValue(const std::string& text, std::string_view wanted) {
    // A later [Desktop Entry] header turns inMain on again. Keys are compared whole, so a
    // localised "Hidden[xx]" is not taken, and the first match wins.
    bool inMain = false;
    for (const std::string_view raw : lines(text)) {
        const std::string_view line = trimmed(raw);
        if (!line.empty() && line.front() == '[') {
            inMain = line == kMainGroup;
            continue;
        }
        const auto equals = line.find('=');
        if (inMain && equals != std::string_view::npos && trimmed(line.substr(0, equals)) == wanted)
            return std::string(trimmed(line.substr(equals + 1)));
    }
    return {};
}

// A missing entry, a folder, a pipe or an unreadable file counts as off; is_regular_file follows
// links, so a link to an entry counts.
bool switchedOn(const fs::path& entry) {
    std::error_code ec;
    if (!fs::is_regular_file(entry, ec))
        return false;
    const auto text = readWholeFile(entry.string());
    if (!text)
        return false;
    // Values are compared exactly, so only a lowercase "true" or "false" switches the entry off.
    return mainGroupValue(*text, "Hidden") != "true" &&
           mainGroupValue(*text, "X-GNOME-Autostart-enabled") != "false";
}

void removeEntry(const fs::path& entry) {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link is still seen and removed; a
    // missing entry is no error.
    if (!fs::exists(fs::symlink_status(entry, ec)))
        return;
    fs::remove(entry, ec);
    if (ec)
        throw std::runtime_error("Unable to remove " + entry.string() + ": " +
                                 trimSystemMessage(ec.message()));
}

} // namespace

std::string autostartFolder(const char* xdgConfigHome, const char* home) {
    std::string base;
    // A relative or empty XDG_CONFIG_HOME falls back to HOME.
    if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/')
        base = xdgConfigHome;
    else if (home != nullptr && home[0] == '/')
        base = std::string(home) + "/.config";
    else
        throw std::runtime_error("Unable to find the autostart folder: HOME is not set");
    // Example: "/home/u/.config//" gives "/home/u/.config/autostart/".
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base + "/autostart/";
}

std::string desktopExecArgument(const std::string& path) {
    if (!isValidUtf8(path))
        throw std::runtime_error("The program's path " + path +
                                 " is not valid UTF-8: no desktop entry can name it");
    // An empty path is quoted so that it stays one empty argument.
    bool reserved = path.empty();
    for (const char c : path) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            throw std::runtime_error(
                "The program's path holds a control character: no desktop entry can name it");
        if (std::string_view(" \"'\\><~|&;$*?#`()").find(c) != std::string_view::npos)
            reserved = true;
    }
    std::string argument;
    if (reserved) {
        argument += '"';
        for (const char c : path) {
            // Inside double quotes only these four characters need a backslash.
            if (c == '"' || c == '`' || c == '$' || c == '\\')
                argument += '\\';
            argument += c;
        }
        argument += '"';
    } else {
        argument = path;
    }
    // The Exec rules first, then the rules of a string value: each backslash once more.
    std::string value;
    // Example: "/o$p" is quoted because of "$" and becomes "/o\$p" in quotes; this pass then
    // doubles that backslash, giving "/o\\$p" in quotes.
    for (const char c : argument) {
        if (c == '%')
            value += '%';
        else if (c == '\\')
            value += '\\';
        value += c;
    }
    return value;
}

std::string autostartEntryText(const std::string& installedEntry, const std::string& executable) {
    const std::string exec = desktopExecArgument(executable);
    std::string out;
    bool inMain = false;
    bool sawMain = false;
    for (const std::string_view raw : lines(installedEntry)) {
        const std::string_view line = trimmed(raw);
        if (!line.empty() && line.front() == '[') {
            // Only the first [Desktop Entry] group is copied; lines before any header, later
            // groups and a repeated main group are all dropped.
            inMain = line == kMainGroup && !sawMain;
            sawMain = sawMain || inMain;
            if (inMain)
                out += std::string(kMainGroup) + "\n";
            continue;
        }
        // Lines are written trimmed, so indentation and CR line ends do not survive; comments and
        // blank lines inside the group are kept.
        if (!inMain || replacedKey(keyOf(line)))
            continue;
        out += std::string(line) + "\n";
    }
    // With no main group in the installed entry, a minimal one is made, so the keys added below
    // always land in [Desktop Entry].
    if (!sawMain)
        out = std::string(kMainGroup) + "\nType=Application\nName=Quorandel\n";
    // Leaves one trailing newline, so the added keys follow the copied lines with no blank line
    // between.
    while (out.size() >= 2 && out[out.size() - 1] == '\n' && out[out.size() - 2] == '\n')
        out.pop_back();
    // A program removed without its entry: the session skips the entry instead of failing to run it.
    std::string tryExec;
    // TryExec is a plain string value, not an Exec argument, so only backslashes are doubled, with
    // no quoting and no doubled "%".
    for (const char c : executable) {
        if (c == '\\')
            tryExec += '\\';
        tryExec += c;
    }
    out += "TryExec=" + tryExec + "\n";
    out += "Exec=" + exec + "\n";
    out += "X-GNOME-Autostart-enabled=true\n";
    // Seconds: the panel and its notification area come first.
    out += "X-GNOME-Autostart-Delay=5\n";
    out += "X-KDE-autostart-after=panel\n";
    out += "X-LXQt-Need-Tray=true\n";
    return out;
}

bool autostartEnabled(const std::string& folder) {
    // Either entry counts, so an old entry that is still switched on reads as enabled.
    return switchedOn(fs::path(folder) / entryName()) || switchedOn(fs::path(folder) / kOldEntry);
}

void enableAutostart(const std::string& folder, const std::string& entryText) {
    std::error_code ec;
    // The error of create_directories is not checked; the is_directory test below decides, and it
    // also catches a file standing where the folder should be.
    fs::create_directories(folder, ec);
    const fs::path entry = fs::path(folder) / entryName();
    if (!fs::is_directory(folder))
        throw std::runtime_error("Unable to write to " + entry.string());
    // The new entry is written before the old one is removed, so a failed write leaves the entries
    // that were there.
    writeFileAtomically(entry.string(), entryText);
    removeEntry(fs::path(folder) / kOldEntry);
}

void disableAutostart(const std::string& folder) {
    // The first removal that fails raises, and the old entry is then not tried.
    removeEntry(fs::path(folder) / entryName());
    removeEntry(fs::path(folder) / kOldEntry);
}

} // namespace quorandel
