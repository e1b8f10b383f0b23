// SPDX-License-Identifier: GPL-3.0-or-later
// Records what it was started with, so tests can compare a launched command byte for byte.
// Appends one record per run to the file named by QUORANDEL_PROBE_OUT (or by the first argument
// "--out=FILE"), in one write so that concurrent runs never interleave:
//   record <argc>\n  then per argument: <length>\n<bytes>\n
//   pid <pid> pgid <pgid> ppid <ppid>\n  fds <n>,<n>,...\n  end\n
// QUORANDEL_PROBE_SLEEP_MS makes it linger before it exits, like a slow command.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const char* out = std::getenv("QUORANDEL_PROBE_OUT");
    std::string record = "record " + std::to_string(argc) + "\n";
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        record += std::to_string(arg.size()) + "\n" + arg + "\n";
    }
    record += "pid " + std::to_string(getpid()) + " pgid " + std::to_string(getpgid(0)) + " ppid " +
              std::to_string(getppid()) + "\n";
    std::string fds;
    if (DIR* dir = opendir("/proc/self/fd")) {
        const int own = dirfd(dir);
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            if (std::atoi(entry->d_name) == own)
                continue;
            fds += (fds.empty() ? "" : ",") + std::string(entry->d_name);
        }
        closedir(dir);
    }
    record += "fds " + fds + "\nend\n";
    if (out != nullptr) {
        const int fd = open(out, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0) {
            [[maybe_unused]] auto written = write(fd, record.data(), record.size());
            close(fd);
        }
    }
    if (const char* sleepMs = std::getenv("QUORANDEL_PROBE_SLEEP_MS"))
        usleep(static_cast<useconds_t>(std::atoi(sleepMs)) * 1000);
    return 0;
}
