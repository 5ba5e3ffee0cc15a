/*
 * Reads and writes 32-bit integers in the user's QSettings store. An open call creates settings_,
 * ReadInteger and WriteInteger do nothing without it, and CloseKey flushes and drops it, so a use
 * runs open, access, close.
 */
#include "gui/platform/registry.h"

#include <limits>

namespace tarnwick {

bool TRegistry::OpenKeyReadOnly() {
    settings_ = std::make_unique<QSettings>(kRegistryOrganisation, kRegistryApplication);
    if (settings_->status() != QSettings::NoError || settings_->allKeys().isEmpty()) {
        settings_.reset();
        return false;
    }
    return true;
}

bool TRegistry::OpenKey() {
    settings_ = std::make_unique<QSettings>(kRegistryOrganisation, kRegistryApplication);
    if (!settings_->isWritable()) {
        settings_.reset();
        return false;
    }
    return true;
}

std::optional<std::int32_t> TRegistry::ReadInteger(const QString& name) const {
    if (!settings_ || !settings_->contains(name)) return std::nullopt;
    bool ok = false;
    // Parsed as 64 bits, so 2147483648 is seen as out of range and gives nothing instead of
    // wrapping to a negative number.
    const qlonglong value = settings_->value(name).toLongLong(&ok);
    if (!ok || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

void TRegistry::WriteInteger(const QString& name, std::int32_t value) {
    if (settings_) settings_->setValue(name, value);
}

bool TRegistry::CloseKey() {
    if (!settings_) return false;
    settings_->sync();
    // Asked after sync, so that a failed write shows here, and before reset, which frees the
    // store.
    const bool ok = settings_->status() == QSettings::NoError;
    settings_.reset();
    return ok;
}

int ReadClipboardClearSeconds() {
    TRegistry registry;
    if (!registry.OpenKeyReadOnly()) return kDefaultClipboardClearSeconds;
    const std::optional<std::int32_t> seconds = registry.ReadInteger(kClipboardClearSecondsValue);
    registry.CloseKey();
    // 1 and 3600 are accepted; 0, 3601 and a missing value give the default.
    return seconds && *seconds >= 1 && *seconds <= 3600 ? *seconds : kDefaultClipboardClearSeconds;
}

}  // namespace tarnwick
