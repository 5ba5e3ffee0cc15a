#pragma once
// The window's colours: the desktop's own, or a light or dark palette of the program's for a desktop
// that offers none (the setting ColourScheme).
namespace tarnwick {

enum class TColourScheme { Desktop = 0, Light = 1, Dark = 2 };

// Gives the whole application the scheme's palette. The desktop's style and palette are remembered at the
// first call, so going back to Desktop restores them; a first call with Desktop changes nothing.
void ApplyColourScheme(TColourScheme scheme);

}  // namespace tarnwick
