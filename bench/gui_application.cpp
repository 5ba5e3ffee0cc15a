/*
 * Creates the QApplication on demand, with argc and argv static because Qt keeps referring to them
 * as long as it lives.
 */
#include "gui_application.h"

#include <QApplication>

namespace tarnwick::bench {

void EnsureApplication() {
    static int argc = 1;
    static char name[] = "tarnwick_bench";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
}

}  // namespace tarnwick::bench
