// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Result.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorandel::platform {

// An opaque handle of a program window; 0 for none.
using OwnerWindow = std::uintptr_t;

// The desktop's file type routines report in the convention of the shell call they stand for: greater
// than 32 is success, 32 or less is a failure code. Shell::open turns them into system error codes.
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

    // Runs a command given as its words, deciding once from the first: with the default verb (empty), a
    // URL opens with its scheme handler, a program (a path to an executable file, or a name without a
    // separator found on PATH, never in the current folder) starts with the other words as its
    // arguments, and an existing document or folder opens with the application of its type; with a
    // named verb, the first word opens with that verb's application. A document ignores the other
    // words. Fails with the system's code: "no such file" when nothing is found, "permission denied"
    // when nothing can open it.
    virtual Result<void> open(OwnerWindow owner, const std::string& verb,
                              const std::vector<std::string>& words, int showCommand) = 0;

    // Starts argv (argv[0] looked up on PATH) as a new process in its own process group, without
    // waiting for it. Fails with the system's code.
    virtual Result<void> startProcess(const std::vector<std::string>& argv) = 0;

    // What startProcess and a started program's parameters may hold now (the environment takes its share).
    virtual ArgumentLimits argumentLimits() = 0;

    // Brings the owner window to the front (after a process start, which may have taken the focus).
    virtual void bringToFront(OwnerWindow owner) = 0;
};

} // namespace quorandel::platform
