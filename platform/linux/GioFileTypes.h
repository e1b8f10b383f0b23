#pragma once

#include "platform/FileTypes.h"

#include <optional>
#include <string>
#include <vector>

namespace quorandel::platform_linux {

class Spawner;

// The desktop's file types as a read-only tree of keys: the extensions that shared-mime-info knows,
// each naming its MIME type as its class; a class's verbs are "open" for the default application, then
// one per further application and per desktop action that handles the type. A verb's command line is
// the Exec line with its file field codes shown as %1. Read afresh on every call.
class GioFileTypes final : public platform::FileTypes {
public:
    std::vector<std::string> extensions() override;
    std::optional<std::string> classOf(const std::string& key) override;
    std::vector<platform::FileTypeVerb> verbs(const std::string& className) override;

    // The class of a file: that of its extension, else the type found from its content.
    std::string classOfFile(const std::string& path);
    // Starts the application or desktop action behind a verb (matched without regard to case) on one
    // file, or one URL; the result follows the desktop shell convention (greater than 32 is success).
    long long runVerb(const std::string& className, const std::string& verb, const std::string& file,
                      Spawner& spawner);
    // Opens a URL with the handler of its scheme.
    long long openUrl(const std::string& url, Spawner& spawner);
};

// The words of a desktop entry's Exec line for one file: the line is split by shell quoting first, then
// the field codes are filled in (%f %F with the file, %u %U with its URI, %i %c %k, %% a percent sign,
// other codes dropped), so a file name never changes the words around it.
struct DesktopExecValues {
    std::string file;
    std::string uri;
    std::string name;
    std::string icon;
    std::string desktopFile;
};
std::vector<std::string> expandDesktopExec(const std::string& exec, const DesktopExecValues& values);

// An Exec line as a command line shown to the user: %f %F %u %U become %1.
std::string execAsCommandLine(const std::string& exec);

} // namespace quorandel::platform_linux
