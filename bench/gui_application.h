#pragma once
// The one QApplication of the bench's window rows, on the offscreen platform unless one is named.
namespace tarnwick::bench {

// Made on first use and never destroyed: Qt's objects must not go with the program's static ones at exit.
void EnsureApplication();

}  // namespace tarnwick::bench
