#pragma once
// libxml2 keeps the texts it parses (passwords among them) in memory of its own: every block it frees
// or grows out of is wiped first.
namespace tarnwick {

// Installs the wiping allocator and initialises libxml2 once for the process; call before any parse.
void UseWipingXmlMemory();

}  // namespace tarnwick
