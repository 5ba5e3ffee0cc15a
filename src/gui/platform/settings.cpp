/*
 * Keeps integer settings in one QSettings store held for the object's lifetime; Read checks the
 * range, Write does not, so 4000 written to ClipboardClearSeconds reads back as 10.
 */
#include "gui/platform/settings.h"

namespace tarnwick {

TSettings::TSettings() : store_(std::make_unique<QSettings>(kSettingsOrganisation, kSettingsApplication)) {}

bool TSettings::Empty() const {
    return store_->status() != QSettings::NoError || store_->allKeys().isEmpty();
}

int TSettings::Read(const TIntSetting& key) const {
    if (store_->status() != QSettings::NoError || !store_->contains(key.Name)) return key.Default;
    bool ok = false;
    const qlonglong value = store_->value(key.Name).toLongLong(&ok);
    // Compared before narrowing: 4294967297 cut to 32 bits would be 1 and could pass as in range.
    if (!ok || value < key.Min || value > key.Max) return key.Default;
    return static_cast<int>(value);
}

void TSettings::Write(const TIntSetting& key, int value) {
    store_->setValue(key.Name, value);
}

bool TSettings::Sync() {
    if (!store_->isWritable()) return false;
    store_->sync();
    return store_->status() == QSettings::NoError;
}

}  // namespace tarnwick
