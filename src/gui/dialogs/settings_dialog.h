#pragma once
// The settings dialog: when an open base locks (after minutes without use, when the screen locks), how
// long a copied secret stays on the clipboard and the window's colours. Load fills it from the store; OK
// gives mrOk, and only then does Store write the values back.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;

namespace tarnwick {

class TSettings;

class TSettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit TSettingsDialog(QWidget* parent = nullptr);

    void Load(const TSettings& settings);
    void Store(TSettings& settings) const;

    QSpinBox* LockMinutes;
    QCheckBox* LockOnScreenLock;
    QSpinBox* ClipboardSeconds;
    QComboBox* Colours;  // its index is the TColourScheme
    QPushButton* OkButton;
    QPushButton* CancelButton;
};

}  // namespace tarnwick
