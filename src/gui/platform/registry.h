#pragma once
// The registry layer: the key Software\Quillmere\Tarnvex becomes the QSettings store of organisation
// "Quillmere" and application "Tarnvex" in the user's scope; values keep their names.
#include <QSettings>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

namespace tarnwick {

inline constexpr char kRegistryOrganisation[] = "Quillmere";
inline constexpr char kRegistryApplication[] = "Tarnvex";

class TRegistry {
public:
    // Reading: false when the key does not exist yet (nothing has been stored).
    bool OpenKeyReadOnly();
    // Writing: false when the store cannot be written.
    bool OpenKey();
    // A value that is missing or does not fit into 4 bytes reads as nothing.
    std::optional<std::int32_t> ReadInteger(const QString& name) const;
    void WriteInteger(const QString& name, std::int32_t value);
    // Writes what was set; false when that failed.
    bool CloseKey();

private:
    std::unique_ptr<QSettings> settings_;
};

// How long a copied password stays on the clipboard, in seconds: the value "ClipboardClearSeconds" of
// the same key, 1 to 3600; 10 when it is missing or out of that range.
inline constexpr char kClipboardClearSecondsValue[] = "ClipboardClearSeconds";
inline constexpr int kDefaultClipboardClearSeconds = 10;
int ReadClipboardClearSeconds();

}  // namespace tarnwick
