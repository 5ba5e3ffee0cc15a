// Program entry: the main window (whose creation runs the start-up) and its dialogs, then the message loop.
#include <QApplication>
#include <cstdio>

#include "main_form.h"
#include "process_hardening.h"
#include "qt_prompts.h"
#include "registry.h"
#include "single_instance.h"

int main(int argc, char* argv[]) {
    // Before anything is read: the open base must not end up in a core file or a debugger.
    const std::string notHardened = tarnwick::HardenProcess();
    if (!notHardened.empty()) std::fputs(("tarnwick: " + notHardened).c_str(), stderr);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(tarnwick::kRegistryOrganisation);
    QApplication::setApplicationName(tarnwick::kRegistryApplication);
    tarnwick::TQtPrompts prompts;
    const QString programDir = QCoreApplication::applicationDirPath();
    std::optional<tarnwick::TProgramLock> lock;  // held until the program ends
    if (!tarnwick::ClaimProgramDir(programDir, prompts, lock)) return 1;
    tarnwick::TMainForm form(programDir, prompts);
    form.show();
    return app.exec();
}
