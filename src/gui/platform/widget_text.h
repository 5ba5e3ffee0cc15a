#pragma once
// Small helpers for the program's line edits.
#include <QLineEdit>

namespace tarnwick {

// A masked edit shows one "*" per character, as every password field of the program does.
inline void MaskWithAsterisks(QLineEdit& edit, bool masked) {
    edit.setStyleSheet(masked ? QStringLiteral("QLineEdit { lineedit-password-character: 42; }") : QString());
    edit.setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
}

}  // namespace tarnwick
