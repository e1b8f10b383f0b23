// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quorandel::platform {

// One verb of a file-type class: its name, and its command line (none when the verb has no command).
struct FileTypeVerb {
    std::string name;
    std::optional<std::string> command;
};

// A read-only view of the desktop's file types, shaped like a tree of keys: root keys beginning with
// "." are extensions, whose value is a class; a class has verbs with command lines. Read afresh on every
// call.
class FileTypes {
public:
    FileTypes() = default;
    FileTypes(const FileTypes&) = delete;
    FileTypes& operator=(const FileTypes&) = delete;
    virtual ~FileTypes() = default;

    // The extension keys, each with its leading dot.
    virtual std::vector<std::string> extensions() = 0;
    // The class named by a root key (an extension with its dot, or "*"): none when there is no such
    // key, an empty string when the key names no class.
    virtual std::optional<std::string> classOf(const std::string& key) = 0;
    // The verbs of a class in their order; an empty class name stands for the root's own verbs.
    virtual std::vector<FileTypeVerb> verbs(const std::string& className) = 0;
};

} // namespace quorandel::platform
