#pragma once
// The program's settings: typed keys, each with its stored name and its default. They live in the
// user's QSettings store of organisation "Quillmere" and application "Tarnvex", which stands for the
// registry key Software\Quillmere\Tarnvex, under the names its values have there.
#include <QSettings>
#include <limits>
#include <memory>

namespace tarnwick {

inline constexpr char kSettingsOrganisation[] = "Quillmere";
inline constexpr char kSettingsApplication[] = "Tarnvex";

// A whole-number setting. A value that is missing, is no number, does not fit into 4 bytes or lies
// outside Min..Max reads as the default.
struct TIntSetting {
    const char* Name;
    int Default;
    int Min = std::numeric_limits<int>::min();
    int Max = std::numeric_limits<int>::max();
};

namespace settings {
// The main window's placement, written when it closes.
inline constexpr TIntSetting Left{"Left", 175};
inline constexpr TIntSetting Top{"Top", 154};
inline constexpr TIntSetting Width{"Width", 534};
inline constexpr TIntSetting Height{"Height", 422};
// How long a copied password stays on the clipboard, in seconds; 0 would never clear it.
inline constexpr TIntSetting ClipboardClearSeconds{"ClipboardClearSeconds", 10, 1, 3600};
// Minutes without use after which an open base is locked; 0 never locks it.
inline constexpr TIntSetting LockAfterMinutes{"LockAfterMinutes", 5, 0, 1440};
// 1: an open base is locked when the screen locks.
inline constexpr TIntSetting LockOnScreenLock{"LockOnScreenLock", 1, 0, 1};
// The window's colours, a TColourScheme: 0 the desktop's, 1 light, 2 dark.
inline constexpr TIntSetting ColourScheme{"ColourScheme", 0, 0, 2};
// 1: the new-base dialog offers the strong format, as last chosen there.
inline constexpr TIntSetting StrongProtection{"StrongProtection", 0, 0, 1};
// The password health report calls a password old when it has not changed for more years than this.
inline constexpr TIntSetting OldPasswordYears{"OldPasswordYears", 2, 0, 100};
}  // namespace settings

class TSettings {
public:
    TSettings();
    // Nothing stored yet (a first start), or a store that cannot be read.
    bool Empty() const;
    int Read(const TIntSetting& key) const;
    // Kept in memory until Sync, or until this object goes.
    void Write(const TIntSetting& key, int value);
    // Writes what was set; false when the store cannot be written.
    bool Sync();

private:
    std::unique_ptr<QSettings> store_;
};

}  // namespace tarnwick
