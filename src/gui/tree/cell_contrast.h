#pragma once
// Keeps the tree's signal colours (blue for changed, red for the focused node's other cells) readable on a
// dark background: there pure blue and red are hard to read, so they are lightened just enough to reach the
// contrast text needs. No Qt here.

namespace tarnwick {

struct TRgb {
    int Red = 0;
    int Green = 0;
    int Blue = 0;
    friend bool operator==(const TRgb&, const TRgb&) = default;
};

// Contrast text needs against its background (WCAG AA for normal text).
inline constexpr double kReadableContrast = 4.5;

// Relative luminance, 0 (black) to 1 (white), of an sRGB colour.
double RelativeLuminance(const TRgb& colour);
// (lighter + 0.05) / (darker + 0.05): 1 for equal colours, 21 for black on white.
double ContrastRatio(const TRgb& a, const TRgb& b);
// A background on which white reads better than black.
bool IsDarkBackground(const TRgb& background);
// The colour itself on a light background; on a dark one the least lightened shade of it (mixed toward
// white) that reaches kReadableContrast against the background.
TRgb ReadableOn(const TRgb& colour, const TRgb& background);
// For any pair, light or dark: moving itself when it already reaches kReadableContrast against fixed;
// else the least shade of it, mixed toward black or white (whichever stands out more from fixed), that
// does, or that end colour when none does.
TRgb ContrastingShade(const TRgb& moving, const TRgb& fixed);

}  // namespace tarnwick
