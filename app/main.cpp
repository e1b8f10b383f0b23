#include "app/UnitCommandLine.h"
#include "app/UnitStartup.h"
#include "platform/linux/ProgramSignals.h"
#include "ui/UnitWindowedStartup.h"

#include <QApplication>
#include <QCoreApplication>
#include <iostream>

int main(int argc, char** argv) {
    // --check, --help and --version end here, before any watcher, thread or instance lock.
    if (const auto exitCode = quorandel::handleCommandLine(argc, argv, std::cout, std::cerr))
        return *exitCode;
    // Before any thread exists, so that every thread inherits the blocked signals.
    quorandel::platform_linux::ProgramSignals programSignals;
    if (quorandel::ui::wantsWindows(argc, argv)) {
        QApplication app(argc, argv);
        quorandel::ui::TWindowedHost host;
        return quorandel::runProgram(programSignals, &host);
    }
    QCoreApplication app(argc, argv);
    return quorandel::runProgram(programSignals);
}
