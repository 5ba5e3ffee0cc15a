// Program entry: the main window (whose creation runs the start-up) and its dialogs, then the message loop.
#include <QApplication>

#include "main_form.h"
#include "qt_prompts.h"
#include "registry.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(tarnwick::kRegistryOrganisation);
    QApplication::setApplicationName(tarnwick::kRegistryApplication);
    tarnwick::TQtPrompts prompts;
    tarnwick::TMainForm form(QCoreApplication::applicationDirPath(), prompts);
    form.show();
    return app.exec();
}
