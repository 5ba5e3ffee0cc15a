#pragma once
// The program's prompts: Qt's message boxes, input dialog and file dialogs, and QDialog::exec.
#include "gui/platform/prompts.h"

namespace tarnwick {

class TQtPrompts : public TPrompts {
public:
    int MessageBox(QWidget* parent, TMessageKind kind, const QString& text, int buttons) override;
    int Choose(QWidget* parent, TMessageKind kind, const QString& text, const QStringList& buttons) override;
    bool InputBox(QWidget* parent, const QString& title, const QString& prompt, QString& value) override;
    QString SaveFileName(QWidget* parent, const TFileDialogRequest& request) override;
    QString OpenFileName(QWidget* parent, const TFileDialogRequest& request) override;
    int ExecDialog(QDialog& dialog) override;
};

// "BackUp files (*.pbb)|*.pbb|All files (*.*)|*.*" as Qt's name filters; "*.*" becomes "*", which on
// Linux also matches names without a dot.
QStringList QtNameFilters(const QString& filter);

}  // namespace tarnwick
