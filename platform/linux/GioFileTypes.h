// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileTypes.h"
#include "platform/Result.h"

#include <optional>
#include <string>
#include <vector>

namespace quorandel::platform_linux {

// The desktop's file types as a read-only tree of keys: the extensions that shared-mime-info knows,
// each naming its MIME type as its class; a class's verbs are "open" for the default application, then
// one per further application and per desktop action that handles the type. A verb's command line is
// the Exec line with its file field codes shown as %1. An extension's class comes from GIO's MIME
// database. Read afresh on every call.
class GioFileTypes final : public platform::FileTypes {
public:
    std::vector<std::string> extensions() override;
    std::optional<std::string> classOf(const std::string& key) override;
    std::vector<platform::FileTypeVerb> verbs(const std::string& className) override;

    // The class of a file: the MIME type its name gives, else the one GIO finds from its content.
    std::string classOfFile(const std::string& path);
    // Opens one file or URL with the application or desktop action behind a verb (matched without
    // regard to case), through GIO's launcher and without waiting for it. Fails with EACCES when no
    // application has the verb, and with GIO's own text when the launch fails (launchError).
    platform::Result<void> runVerb(const std::string& className, const std::string& verb,
                                   const std::string& file);
    // Opens a URL with the handler of its scheme: ENOENT for no URL, EACCES for no handler.
    platform::Result<void> openUrl(const std::string& url);

    // A dry run: from now on every application is found as for a launch, and none is started.
    void startNothing() { startNothing_ = true; }

private:
    bool startNothing_ = false;
};

// An Exec line as a command line shown to the user: %f %F %u %U become %1.
std::string execAsCommandLine(const std::string& exec);

} // namespace quorandel::platform_linux
