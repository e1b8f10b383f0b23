#include "platform/linux/StderrUserMessages.h"

#include <cstdio>

namespace quorandel::platform_linux {
namespace {

void writeLine(const std::string& text) {
    // One line per notice: a message holding line breaks must not look like several entries.
    std::string line;
    for (char c : text)
        line += (c == '\n' || c == '\r') ? ' ' : c;
    std::fprintf(stderr, "quorandel: %s\n", line.c_str());
    std::fflush(stderr);
}

} // namespace

void StderrUserMessages::showMessage(const std::string& text) { writeLine(text); }

bool StderrUserMessages::confirm(const std::string& text, bool defaultAnswer) {
    writeLine(text + (defaultAnswer ? " [yes]" : " [no]"));
    return defaultAnswer;
}

} // namespace quorandel::platform_linux
