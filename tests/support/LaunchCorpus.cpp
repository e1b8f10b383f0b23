// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/LaunchCorpus.h"

#include <cstdio>
#include <cstdlib>

namespace quorandel::testing {

// Builds a new list on every call; the 250-character name with ".long" is 255 bytes long.
std::vector<std::string> hostileFileNames() {
    return {
        "plain.txt",
        "two words.jpg",
        "  lead and trail  ",
        "it's.txt",
        "say \"hi\".txt",
        "mixed '\" quotes\"'",
        "back\\slash\\",
        "\\",
        "$(touch pwned).txt",
        "${HOME}$HOME",
        "`id`.txt",
        "a;b|c&d>e<f*g?[h]",
        "line1\nline2",
        "tab\there",
        "-rf",
        "--option=value",
        "#hash",
        "~tilde",
        "%s %fp %fn %S.txt",
        "'",
        "\"",
        "\xff\xfe\x80 not utf-8",
        "caf\xc3\xa9.png",
        std::string(250, 'x') + ".long",
    };
}

LaunchProbeOutput::LaunchProbeOutput(const std::string& file) : file_(file) {
    // Removes any earlier output first, so reads see only runs made while this object lives. A
    // missing file just makes remove fail quietly.
    std::remove(file_.c_str());
#ifdef _WIN32
    _putenv_s("QUORANDEL_PROBE_OUT", file_.c_str());
#else
    // Overwrites any value already set.
    setenv("QUORANDEL_PROBE_OUT", file_.c_str(), 1);
#endif
}

// Clears the variable rather than putting back a value it may have had before.
LaunchProbeOutput::~LaunchProbeOutput() {
#ifdef _WIN32
    _putenv_s("QUORANDEL_PROBE_OUT", "");
#else
    unsetenv("QUORANDEL_PROBE_OUT");
#endif
}

} // namespace quorandel::testing
