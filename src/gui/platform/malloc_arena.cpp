#include "gui/platform/malloc_arena.h"

#include <cstdlib>  // names the C library (__GLIBC__)
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tarnwick {

void UseOneMallocArena() noexcept {
#if defined(__GLIBC__)
    // Small blocks still come from each thread's own cache, so the shared heap's lock is seldom taken.
    ::mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace tarnwick
