// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace quorandel::platform_linux {

// What the desktop is told about an application that starts with startup notification.
struct StartupAnnouncement {
    std::string id;
    std::string name;          // the entry's Name
    std::string binary;        // the program's file name, as argv[0] names it
    std::string icon;          // the entry's Icon; may be empty
    std::string applicationId; // the entry's file
};

// The desktop's side of startup notification, given by a host that has one (X11). Called from the
// thread that launches, never at the same time as setStartupNotifier.
class StartupNotifier {
public:
    StartupNotifier() = default;
    StartupNotifier(const StartupNotifier&) = delete;
    StartupNotifier& operator=(const StartupNotifier&) = delete;
    virtual ~StartupNotifier() = default;

    // The server time of the user's last input to the program (0: none), which the id carries.
    virtual std::uint32_t userTime() = 0;
    // A launch with this id begins: the desktop shows feedback until the application's window maps.
    virtual void announce(const StartupAnnouncement& launch) = 0;
    // The launch with this id did not start anything.
    virtual void cancel(const std::string& id) = 0;
};

// Sets the notifier for the launches that follow; nullptr: none, and applications get no startup id.
// Returns once no launch uses the one it replaces, so its owner may then destroy it.
void setStartupNotifier(StartupNotifier* notifier);

} // namespace quorandel::platform_linux
