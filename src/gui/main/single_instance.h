#pragma once
// One running Tarnwick per program directory: a second one would silently undo the first one's saves.
#include <QString>
#include <optional>

#include "core/storage/program_lock.h"

class TPrompts;

namespace tarnwick {

// Claims programDir for this program, keeping the claim in lock. False when another Tarnwick already
// serves it; the user has then been told, and nothing in the folder was touched. A folder that cannot
// be written is reported and claimed for reading only; one that cannot be locked for another reason is
// reported and the program may run on without the claim.
bool ClaimProgramDir(const QString& programDir, TPrompts& prompts, std::optional<TProgramLock>& lock);

}  // namespace tarnwick
