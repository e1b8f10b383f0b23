// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/DesktopFixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace quorandel::testing {
namespace {

// Creates any missing parent folders, then writes the text byte for byte, replacing a file already
// there.
void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace

// Everything goes under root: user data in root/data and user configuration in root/config.
void installDesktopFixture(const std::string& rootText, const std::string& probe) {
    const std::filesystem::path root(rootText);
    const auto data = root / "data";
    const auto config = root / "config";
    // Three mime types, each known only by its extension glob. update-mime-database below compiles
    // this package into the folder's lookup files.
    writeFile(data / "mime/packages/quorandel-test.xml", R"(<?xml version="1.0"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-quorandel-test"><comment>test</comment><glob pattern="*.qtest"/></mime-type>
  <mime-type type="application/x-quorandel-note"><comment>note</comment><glob pattern="*.qnote"/></mime-type>
  <mime-type type="application/x-quorandel-doc"><comment>doc</comment><glob pattern="*.qdoc"/></mime-type>
</mime-info>
)");
    // Exec lines put the probe first, then a marker argument and a field code. %f here takes one
    // file, and the "edit" action passes it as --file=%f.
    writeFile(data / "applications/probe-viewer.desktop",
              "[Desktop Entry]\nType=Application\nName=Probe Viewer\nExec=" + probe +
                  " viewer %f\nMimeType=application/x-quorandel-test;\nActions=edit;\n\n"
                  "[Desktop Action edit]\nName=Edit\nExec=" +
                  probe + " edit --file=%f\n");
    // %U takes a list of URLs, unlike the single path that the viewer's %f takes.
    writeFile(data / "applications/probe-other.desktop",
              "[Desktop Entry]\nType=Application\nName=Probe Other\nExec=" + probe +
                  " other %U\nMimeType=application/x-quorandel-test;\n");
    // The name holds "&" and %F takes a list of files.
    writeFile(data / "applications/probe-share.desktop",
              "[Desktop Entry]\nType=Application\nName=Save & Share\nExec=" + probe +
                  " share %F\nMimeType=application/x-quorandel-test;\n");
    // Registered only for the qdtest: scheme, and hidden from menus by NoDisplay.
    writeFile(data / "applications/probe-url.desktop",
              "[Desktop Entry]\nType=Application\nName=Probe Url\nExec=" + probe +
                  " url %u\nMimeType=x-scheme-handler/qdtest;\nNoDisplay=true\n");
    // Defaults for the test type and the scheme; a mimeapps.list in XDG_CONFIG_HOME is read as the
    // user's own choice.
    writeFile(config / "mimeapps.list", "[Default Applications]\n"
                                        "application/x-quorandel-test=probe-viewer.desktop\n"
                                        "x-scheme-handler/qdtest=probe-url.desktop\n");
    const std::string quiet = " >/dev/null 2>&1";
    // Exit statuses are kept only in an unused variable; neither tool's result is checked.
    [[maybe_unused]] int ignored =
        std::system(("update-mime-database '" + (data / "mime").string() + "'" + quiet).c_str());
    ignored =
        std::system(("update-desktop-database '" + (data / "applications").string() + "'" + quiet).c_str());
    // Set after the files exist, overwriting earlier values. The system-wide lists point at
    // root/system, which nothing here creates.
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_DATA_DIRS", (root / "system").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (root / "system").c_str(), 1);
}

} // namespace quorandel::testing
