#pragma once
// Where the window's threads take their memory from.

namespace tarnwick {

// Has every thread allocate from the process's one main heap. Without it glibc gives the thread that
// opens a large base a heap of its own, and hands that heap's pages back to the system when the records
// are freed on closing: the next open then touches some 150 MB of fresh pages for 100,000 records, a
// third again as long as the open itself. Call first thing in main, before any thread starts (a thread
// keeps the heap it was given).
void UseOneMallocArena() noexcept;

}  // namespace tarnwick
