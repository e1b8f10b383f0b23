// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileTypes.h"

namespace quorandel::platform_win32 {

// The file types registered under HKEY_CLASSES_ROOT, read-only and afresh on every call: extension keys,
// the class each names, the class's shell verbs and their command lines as registered (environment
// references left unexpanded).
class RegistryFileTypes final : public platform::FileTypes {
public:
    std::vector<std::string> extensions() override;
    // Raises when the key's default value is neither a string nor an expandable string.
    std::optional<std::string> classOf(const std::string& key) override;
    std::vector<platform::FileTypeVerb> verbs(const std::string& className) override;
};

} // namespace quorandel::platform_win32
