#include "app/UnitStartup.h"
#include "platform/linux/TerminationSignals.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    // Before any thread exists, so that every thread inherits the blocked signals.
    quorandel::platform_linux::TerminationSignals termination;
    QCoreApplication app(argc, argv);
    return quorandel::runProgram(termination);
}
