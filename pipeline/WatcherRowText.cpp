// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/WatcherRowText.h"

namespace quorandel {
namespace {

const std::string kMarksPlaceholder = "%MYSTUFF%";

// Searching again from at + to.size() skips the text just put in, so marks are never scanned a
// second time and the loop always moves forward.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

std::string describeWatcher(const WatcherRow& rule) {
    if (isAddRow(rule))
        return rule.caption;
    std::string text = rule.caption + "\r\n" + "FOLDER:     \"" + rule.folder + "\"" + kMarksPlaceholder +
                       "\r\n" + "COMMAND:    " + rule.command + "\r\n" + "FILE TYPE:  " + rule.filter;
    // A disabled watcher whose start failed gets both: " (disabled)  (ERROR)" ends its first line.
    std::string marks = rule.enabled ? "" : " (disabled)";
    if (rule.loadErr != LoadError::LE_NONE)
        marks += "  (ERROR)";
    // The placeholder is replaced wherever it stands, also inside the values.
    replaceAll(text, kMarksPlaceholder, marks);
    return text;
}

std::string watcherHint(const WatcherRow& rule) {
    if (isAddRow(rule))
        return {};
    std::string hint;
    // The error text is shown only with an error state set, so a message left over from an earlier
    // failure stays hidden once loadErr is LE_NONE.
    if (rule.loadErr != LoadError::LE_NONE && !rule.loadError.empty())
        hint += rule.loadError + "\r\n";
    // What was said about the definition at load (a value cut short) stands above the folder as well.
    if (!rule.loadNotice.empty())
        hint += rule.loadNotice + "\r\n";
    // For example, error "Path not found" and no notice give "Path not found\r\n" followed by the
    // folder.
    return hint + rule.folder;
}

std::string watcherCaptionMark(const WatcherRow& rule) {
    // An error mark wins over the disabled mark, so a disabled watcher that also failed shows only
    // its error.
    switch (rule.loadErr) {
    case LoadError::LE_DRIVE:
        return "   [DRIVE OFFLINE]";
    case LoadError::LE_PATH:
        return "   [PATH NOT FOUND]";
    case LoadError::LE_OTHER:
        return "   [ERROR]";
    case LoadError::LE_NONE:
        break;
    }
    return rule.enabled ? "" : "   [disabled]";
}

std::string watcherFilesText(const WatcherRow& rule) {
    std::string text = rule.filter;
    if (rule.newFiles)
        text += " (new)";
    if (rule.changedFiles)
        text += " (changed)";
    return text;
}

int watcherImageIndex(const WatcherRow& rule) {
    if (isAddRow(rule))
        return 1;
    // Any error kind, drive, path or other, gives the same picture 3.
    return rule.loadErr == LoadError::LE_NONE ? 0 : 3;
}

} // namespace quorandel
