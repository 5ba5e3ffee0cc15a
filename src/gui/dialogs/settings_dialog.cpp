/*
 * Builds a small form whose widgets hold the settings between two calls: Load copies the stored
 * values in, Store copies the edited ones out. The buttons only end the dialog with a result, so
 * the caller must call Load before showing it and Store after mrOk; after Cancel the edits stay in
 * the widgets and reach no store.
 */
#include "gui/dialogs/settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "gui/platform/prompts.h"
#include "gui/platform/settings.h"

namespace tarnwick {

namespace {

// The limits come from the setting's own key, so the box cannot hold a number outside Min to Max;
// Qt moves a value set beyond them to the nearer limit.
QSpinBox* MakeSpin(QWidget* parent, const char* name, const TIntSetting& key, const QString& suffix) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(key.Min, key.Max);
    spin->setSuffix(suffix);
    return spin;
}

}  // namespace

TSettingsDialog::TSettingsDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("SettingsDialog");
    setWindowTitle("Settings");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    LockMinutes = MakeSpin(this, "LockMinutes", settings::LockAfterMinutes, " min");
    // Qt shows this text in place of the number at the range's minimum, so it stands for 0 only
    // while the key's Min is 0.
    LockMinutes->setSpecialValueText("never");  // 0
    LockOnScreenLock = new QCheckBox("Lock when the screen &locks", this);
    LockOnScreenLock->setObjectName("LockOnScreenLock");
    ClipboardSeconds = MakeSpin(this, "ClipboardSeconds", settings::ClipboardClearSeconds, " s");
    Colours = new QComboBox(this);
    Colours->setObjectName("Colours");
    // The position in this list is what gets stored, Light as 1 for example, so reordering the
    // entries would change the meaning of saved settings.
    Colours->addItems({"Follow the desktop", "Light", "Dark"});

    auto* form = new QFormLayout;
    auto* lockLabel = new QLabel("Lock after &N minutes without use:", this);
    lockLabel->setBuddy(LockMinutes);
    form->addRow(lockLabel, LockMinutes);
    form->addRow(QString(), LockOnScreenLock);
    auto* clipboardLabel = new QLabel("Clear copied &secrets after:", this);
    clipboardLabel->setBuddy(ClipboardSeconds);
    form->addRow(clipboardLabel, ClipboardSeconds);
    auto* coloursLabel = new QLabel("&Colours:", this);
    coloursLabel->setBuddy(Colours);
    form->addRow(coloursLabel, Colours);

    OkButton = new QPushButton("OK", this);
    OkButton->setObjectName("OkButton");
    OkButton->setDefault(true);
    CancelButton = new QPushButton("Cancel", this);
    CancelButton->setObjectName("CancelButton");
    connect(OkButton, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(mrCancel); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // Each call links one pair, so a field added between two others needs both of its links set
    // here.
    setTabOrder(LockMinutes, LockOnScreenLock);
    setTabOrder(LockOnScreenLock, ClipboardSeconds);
    setTabOrder(ClipboardSeconds, Colours);
    setTabOrder(Colours, OkButton);
    setTabOrder(OkButton, CancelButton);
}

void TSettingsDialog::Load(const TSettings& settings) {
    LockMinutes->setValue(settings.Read(settings::LockAfterMinutes));
    // Any non-zero value ticks the box, and Store writes a ticked box back as 1.
    LockOnScreenLock->setChecked(settings.Read(settings::LockOnScreenLock) != 0);
    ClipboardSeconds->setValue(settings.Read(settings::ClipboardClearSeconds));
    Colours->setCurrentIndex(settings.Read(settings::ColourScheme));
}

void TSettingsDialog::Store(TSettings& settings) const {
    settings.Write(settings::LockAfterMinutes, LockMinutes->value());
    settings.Write(settings::LockOnScreenLock, LockOnScreenLock->isChecked() ? 1 : 0);
    settings.Write(settings::ClipboardClearSeconds, ClipboardSeconds->value());
    settings.Write(settings::ColourScheme, Colours->currentIndex());
}

}  // namespace tarnwick
