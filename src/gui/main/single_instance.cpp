/*
 * Claims the program folder through a lock and tells the user about each outcome short of a full
 * claim. The return value says whether the program may go on, which is not the same as holding the
 * lock.
 */
#include "gui/main/single_instance.h"

#include <QFile>

#include "core/storage/file_io.h"
#include "gui/platform/prompts.h"
#include "gui/platform/text.h"

namespace tarnwick {

bool ClaimProgramDir(const QString& programDir, TPrompts& prompts, std::optional<TProgramLock>& lock) {
    try {
        // encodeName turns the path into the bytes the file system calls expect.
        lock = TProgramLock::TryAcquire(QFile::encodeName(programDir).toStdString());
    } catch (const EFileError& error) {
        prompts.MessageBox(nullptr, TMessageKind::Warning,
                           "Tarnwick cannot lock its folder, so it cannot keep a second copy of itself from "
                           "running there.\n\n" +
                               ToQ(error.what()),
                           mbOK);
        // The throw came before the assignment, so lock keeps what the caller passed in, and the
        // program may still run.
        return true;
    }
    // A lock that cannot be written is still a claim: the user is warned, and the next test
    // returns true.
    if (lock && !lock->Writable()) {
        prompts.MessageBox(nullptr, TMessageKind::Warning,
                           "Tarnwick cannot write in its folder. Password bases open for reading only: "
                           "no base can be saved, created, renamed, deleted or restored there.\n\n" +
                               ToQ(lock->WriteRefusal()),
                           mbOK);
    }
    if (lock) return true;
    prompts.MessageBox(nullptr, TMessageKind::Error, ToQ(kAlreadyRunningMessage), mbOK);
    return false;
}

}  // namespace tarnwick
