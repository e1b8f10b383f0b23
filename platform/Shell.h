#pragma once

#include "platform/Result.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorandel::platform {

// An opaque handle of a program window; 0 for none.
using OwnerWindow = std::uintptr_t;

// Results of Shell::open keep the convention of the desktop shell call they stand for: greater than 32
// is success, 32 or less is a failure code.
inline constexpr long long kShellOk = 42;
inline constexpr long long kShellFileNotFound = 2;
inline constexpr long long kShellAccessDenied = 5;
inline constexpr long long kShellOutOfMemory = 8;
inline constexpr long long kShellNoAssociation = 31;

// The show command every caller passes: a normal window.
inline constexpr int kShowNormal = 1;

// The room a started program has for its arguments: all words together (each with its terminating zero
// and its pointer, plus the closing null pointer), and one word on its own (its terminating zero included).
struct ArgumentLimits {
    std::size_t total = 0;
    std::size_t word = 0;
};

// Opens files and URLs the way the desktop does, and starts programs.
class Shell {
public:
    Shell() = default;
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;
    virtual ~Shell() = default;

    // Opens file (taken literally: a path, a URL, or a program name to look up) with the default verb
    // (empty verb) or a named one. A program starts with parameters split into words; a document opens
    // with the application of its type (or of the named verb) and ignores parameters.
    virtual long long open(OwnerWindow owner, const std::string& verb, const std::string& file,
                           const std::string& parameters, int showCommand) = 0;

    // Starts argv (argv[0] looked up on PATH) as a new process in its own process group, without
    // waiting for it. Fails with the system's code.
    virtual Result<void> startProcess(const std::vector<std::string>& argv) = 0;

    // What startProcess and a started program's parameters may hold now (the environment takes its share).
    virtual ArgumentLimits argumentLimits() = 0;

    // Brings the owner window to the front (after a process start, which may have taken the focus).
    virtual void bringToFront(OwnerWindow owner) = 0;
};

} // namespace quorandel::platform
