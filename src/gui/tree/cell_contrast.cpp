/*
 * Measures the contrast of two sRGB colours and shifts one toward white or black in 255 small
 * steps until it reaches kReadableContrast. Luminance feeds the ratio, and the ratio against pure
 * white and black picks the direction.
 */
#include "gui/tree/cell_contrast.h"

#include <cmath>

namespace tarnwick {
namespace {

// Undoes the sRGB gamma curve, since luminance weights apply only to linear light.
double Linear(int channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

int Mix(int channel, int step, int steps) {
    // Adding steps / 2 rounds to nearest: channel 0 at step 1 of 255 gives (255 + 127) / 255 = 1,
    // and the last step gives exactly 255.
    return channel + ((255 - channel) * step + steps / 2) / steps;
}

int MixToBlack(int channel, int step, int steps) {
    return channel - (channel * step + steps / 2) / steps;
}

}  // namespace

double RelativeLuminance(const TRgb& colour) {
    return 0.2126 * Linear(colour.Red) + 0.7152 * Linear(colour.Green) + 0.0722 * Linear(colour.Blue);
}

double ContrastRatio(const TRgb& a, const TRgb& b) {
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return la > lb ? (la + 0.05) / (lb + 0.05) : (lb + 0.05) / (la + 0.05);
}

bool IsDarkBackground(const TRgb& background) {
    // The two ratios meet at a luminance of about 0.179, where both are about 4.58, so the better
    // end colour always exceeds 4.5.
    return ContrastRatio({255, 255, 255}, background) > ContrastRatio({0, 0, 0}, background);
}

TRgb ReadableOn(const TRgb& colour, const TRgb& background) {
    if (!IsDarkBackground(background)) return colour;
    // White always reaches the contrast on a dark background, so the last step is a safe end.
    constexpr int kSteps = 255;
    TRgb mixed = colour;
    // Step 0 is the colour itself, so one that is already readable comes back unchanged.
    for (int step = 0; step <= kSteps; ++step) {
        mixed = {Mix(colour.Red, step, kSteps), Mix(colour.Green, step, kSteps),
                 Mix(colour.Blue, step, kSteps)};
        if (ContrastRatio(mixed, background) >= kReadableContrast) break;
    }
    return mixed;
}

TRgb ContrastingShade(const TRgb& moving, const TRgb& fixed) {
    if (ContrastRatio(moving, fixed) >= kReadableContrast) return moving;
    const bool towardWhite = IsDarkBackground(fixed);
    constexpr int kSteps = 255;
    TRgb mixed = moving;
    for (int step = 1; step <= kSteps; ++step) {
        const auto shade = [&](int channel) {
            return towardWhite ? Mix(channel, step, kSteps) : MixToBlack(channel, step, kSteps);
        };
        mixed = {shade(moving.Red), shade(moving.Green), shade(moving.Blue)};
        if (ContrastRatio(mixed, fixed) >= kReadableContrast) break;
    }
    return mixed;
}

}  // namespace tarnwick
