// Program entry: the main window (whose creation runs the start-up) and its dialogs, then the message loop.
#include <QApplication>
#include <QFile>
#include <QStatusBar>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/security/process_hardening.h"
#include "core/storage/program_dir.h"
#include "gui/main/main_form.h"
#include "gui/main/single_instance.h"
#include "gui/platform/colour_scheme.h"
#include "gui/platform/malloc_arena.h"
#include "gui/platform/qt_prompts.h"
#include "gui/platform/settings.h"
#include "gui/platform/text.h"
#include "version.h"

namespace {

const char* const kUsage =
    "Usage: tarnwick [--dir DIR] [Qt options]\n"
    "\n"
    "Tarnwick, a password manager: a window over encrypted password bases.\n"
    "\n"
    "  --dir DIR    keep the bases (users.dat, tarnbN.dat) in DIR\n"
    "  --help       this text\n"
    "  --version    the version\n"
    "  --           ends the options\n"
    "\n"
    "Without --dir: TARNWICK_DIR; else the program's own folder when it holds users.dat or a file\n"
    "named portable; else $XDG_DATA_HOME/tarnwick (~/.local/share/tarnwick).\n";

int Usage(const std::string& error) {
    std::fprintf(stderr, "tarnwick: %s\n\n%s", error.c_str(), kUsage);
    return 2;
}

// --help and --version are answered before Qt starts, so they work without a display. Qt's own options
// are skipped here and taken out by QApplication.
std::optional<int> AnswerBeforeStart(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--") == 0) break;
        if (std::strcmp(arg, "--dir") == 0) {
            ++i;
        } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (std::strcmp(arg, "--version") == 0 || std::strcmp(arg, "-V") == 0) {
            std::printf("tarnwick %s\n", tarnwick::kVersion);
            return 0;
        }
    }
    return std::nullopt;
}

// The arguments Qt left: only --dir DIR (or --dir=DIR). Throws std::invalid_argument on wrong usage.
std::optional<std::string> DirOption(const QStringList& args) {
    std::optional<std::string> dir;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool attached = arg.startsWith("--dir=");
        if (arg == "--dir" || attached) {
            if (!attached && i + 1 >= args.size()) throw std::invalid_argument("--dir needs a value");
            if (dir) throw std::invalid_argument("--dir is given twice");
            dir = QFile::encodeName(attached ? arg.mid(6) : args[++i]).toStdString();
        } else if (arg == "--") {
            if (i + 1 < args.size()) throw std::invalid_argument("tarnwick takes no arguments");
            break;
        } else {
            throw std::invalid_argument(
                (arg.startsWith('-') ? "unknown option " : "tarnwick takes no arguments, not ") +
                arg.toStdString());
        }
    }
    return dir;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Before anything is read: the open base must not end up in a core file or a debugger.
    const std::string notHardened = tarnwick::HardenProcess();
    if (!notHardened.empty()) std::fputs(("tarnwick: " + notHardened).c_str(), stderr);
    tarnwick::UseOneMallocArena();  // before QApplication starts its threads
    if (std::optional<int> answered = AnswerBeforeStart(argc, argv)) return *answered;
    // The window's instance name (the first word of WM_CLASS), which the desktop entry's StartupWMClass
    // names, whatever the program file is called; X11 reads it from RESOURCE_NAME.
    if (!qEnvironmentVariableIsSet("RESOURCE_NAME")) qputenv("RESOURCE_NAME", tarnwick::kWindowClass);
    QApplication app(argc, argv);
    // The name a person and a screen reader meet; the settings keep their own place (TSettings).
    QApplication::setOrganizationName(tarnwick::kSettingsOrganisation);
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QApplication::setApplicationVersion(tarnwick::kVersion);
    // The desktop entry's id: the window gets the installed icon and groups with its launcher.
    QGuiApplication::setDesktopFileName(tarnwick::kApplicationId);
    tarnwick::ApplyColourScheme(
        static_cast<tarnwick::TColourScheme>(tarnwick::TSettings().Read(tarnwick::settings::ColourScheme)));
    tarnwick::TQtPrompts prompts;
    std::optional<std::string> dirOption;
    try {
        dirOption = DirOption(QCoreApplication::arguments());
    } catch (const std::invalid_argument& error) {
        return Usage(error.what());
    }
    tarnwick::TProgramDir dir;
    try {
        dir = tarnwick::ResolveProgramDir(tarnwick::CurrentProgramDirInputs(dirOption));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tarnwick: %s\n", error.what());
        prompts.MessageBox(nullptr, TMessageKind::Error, tarnwick::ToQ(error.what()), mbOK);
        return 1;
    }
    const QString programDir = QFile::decodeName(dir.Dir.c_str());
    std::optional<tarnwick::TProgramLock> lock;  // held until the program ends
    if (!tarnwick::ClaimProgramDir(programDir, prompts, lock)) return 1;
    tarnwick::TMainForm form(programDir, prompts);
    // Said once: a base the locked-memory limit cannot take may reach swap.
    tarnwick::SetLockRefusedHandler([&form](const std::string& why) {
        std::fprintf(stderr, "tarnwick: %s\n", why.c_str());
        form.statusBar()->showMessage(tarnwick::ToQ(why));
    });
    form.show();
    const int status = app.exec();
    tarnwick::SetLockRefusedHandler(nullptr);
    return status;
}
