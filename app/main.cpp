#include "app/UnitStartup.h"
#include "platform/linux/ProgramSignals.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    // Before any thread exists, so that every thread inherits the blocked signals.
    quorandel::platform_linux::ProgramSignals programSignals;
    QCoreApplication app(argc, argv);
    return quorandel::runProgram(programSignals);
}
