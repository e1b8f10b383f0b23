// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/Captions.h"

#include "config/DataFolder.h"
#include "config/TextEncoding.h"
#include "platform/PathRules.h"

#include <stdexcept>

namespace quorandel {

std::string captionToFilename(const std::string& caption) {
    return dataFolderPath() + caption + kDefinitionSuffix;
}

std::string filenameToCaption(const std::string& filename) {
    const auto slash = platform::lastPathSeparator(filename);
    std::string name = slash == std::string::npos ? filename : filename.substr(slash + 1);
    const std::string suffix = kDefinitionSuffix;
    // Removed in one pass, as a text replacement does: "a.qd.ini.qd.ini" gives "a".
    std::string caption;
    // Scanning resumes right after each removed suffix, so text joined by a removal is not removed
    // again: "a.qd.qd.ini.ini" gives "a.qd.ini".
    for (std::size_t i = 0; i < name.size();) {
        if (name.compare(i, suffix.size(), suffix) == 0) {
            i += suffix.size();
        } else {
            caption += name[i++];
        }
    }
    return caption;
}

std::string folderCaptionStem(const std::string& folder) {
    if (folder.find('\0') != std::string::npos)
        throw std::runtime_error("Invalid characters in path");
    std::string f = folder;
    // Only one trailing separator is dropped: "/data/pics/" gives "pics", but "/data/pics//" gives
    // an empty stem.
    if (!f.empty() && platform::isPathSeparator(f.back()))
        f.pop_back();
    const auto slash = platform::lastPathSeparator(f);
    return slash == std::string::npos ? f : f.substr(slash + 1);
}

std::string nextDefinitionFilename(const std::string& folder,
                                   const std::function<bool(const std::string&)>& taken) {
    const std::string stem = folderCaptionStem(folder);
    // taken gets the full candidate path; the loop ends only when it answers false.
    for (unsigned long n = 1;; ++n) {
        const std::string ending = "-" + std::to_string(n) + kDefinitionSuffix;
        // A long folder name still gives a name the data folder takes: the stem gives way, a whole
        // character at a time.
        std::string name = stem + ending;
        // The ending is cut off, one character is taken from the stem and the ending is put back
        // until the name fits; when the stem runs out, the ending alone is left.
        while (platform::exceedsNameLimit(name) && name.size() > ending.size()) {
            name.erase(name.size() - ending.size());
            popLastCharacter(name);
            name += ending;
        }
        std::string candidate = dataFolderPath() + name;
        if (!taken(candidate))
            return candidate;
    }
}

} // namespace quorandel
