/*
 * Turns the program's prompt requests into modal Qt dialogs and their outcome back into the
 * program's own values. A dialog made here lives on the stack, and the call returns only once it
 * has closed. Message boxes translate buttons through kButtons and count closing as an answer.
 * Both file dialogs go through RunFileDialog, which keeps the last folder between calls.
 */
#include "gui/platform/qt_prompts.h"

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <vector>

namespace tarnwick {

namespace {

// Read in both directions: from the caller's bits to Qt's buttons when a box is built, and from
// the clicked button back to a bit. A bit without a row here is never shown.
struct TButtonMap {
    int Ours;
    QMessageBox::StandardButton Qt;
};
constexpr TButtonMap kButtons[] = {{mbYes, QMessageBox::Yes},
                                   {mbNo, QMessageBox::No},
                                   {mbOK, QMessageBox::Ok},
                                   {mbCancel, QMessageBox::Cancel}};

QString KindTitle(TMessageKind kind) {
    switch (kind) {
        case TMessageKind::Error:
            return "Error";
        case TMessageKind::Warning:
            return "Warning";
        case TMessageKind::Information:
            return "Information";
        case TMessageKind::Confirmation:
            return "Confirm";
    }
    return {};
}

QMessageBox::Icon KindIcon(TMessageKind kind) {
    switch (kind) {
        case TMessageKind::Error:
            return QMessageBox::Critical;
        case TMessageKind::Warning:
            return QMessageBox::Warning;
        case TMessageKind::Information:
            return QMessageBox::Information;
        case TMessageKind::Confirmation:
            return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

QStringList QtNameFilters(const QString& filter) {
    const QStringList parts = filter.split('|');
    QStringList filters;
    // Parts come in pairs, a name and its patterns; a last part without a partner is ignored.
    // "Text (*.a;*.b)|*.a;*.b|All files (*.*)|*.*" has four parts and gives "Text (*.a *.b)" and
    // "All files (*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i];
        QString patterns = parts[i + 1];
        // The bracket in the name is cut off because the patterns are added again below in Qt's
        // form. A name that begins with its only bracket is kept, since cutting would leave it
        // empty.
        const qsizetype bracket = name.lastIndexOf('(');
        if (bracket > 0) name = name.left(bracket).trimmed();
        QStringList qtPatterns;
        for (const QString& pattern : patterns.split(';', Qt::SkipEmptyParts))
            qtPatterns << (pattern.trimmed() == "*.*" ? QString("*") : pattern.trimmed());
        filters << QString("%1 (%2)").arg(name, qtPatterns.join(' '));
    }
    return filters;
}

int TQtPrompts::MessageBox(QWidget* parent, TMessageKind kind, const QString& text, int buttons) {
    QMessageBox box(KindIcon(kind), KindTitle(kind), text, QMessageBox::NoButton, parent);
    box.setObjectName("MessageBox");
    QMessageBox::StandardButtons standard;
    for (const auto& b : kButtons)
        if (buttons & b.Ours) standard |= b.Qt;
    // With no known bit set, as with mbNone, the box still gets a button to close it with, and
    // closed below is mbOK to match.
    if (!standard) standard = QMessageBox::Ok;
    box.setStandardButtons(standard);
    // Closing the box counts as Cancel, or as No where there is no Cancel.
    int closed = mbOK;
    if (buttons & mbCancel)
        closed = mbCancel;
    else if (buttons & mbNo)
        closed = mbNo;
    // Must follow setStandardButtons, since the button has to be in the box already. For mbYes |
    // mbNo, closed is mbNo, so Escape gives the same answer as a click on No.
    for (const auto& b : kButtons)
        if (b.Ours == closed) box.setEscapeButton(b.Qt);
    box.exec();
    auto* clicked = box.clickedButton();
    // box.button gives null for a button the box does not hold, so a null clicked has to be ruled
    // out first or it would match such a row.
    for (const auto& b : kButtons)
        if (clicked && clicked == box.button(b.Qt)) return b.Ours;
    return closed;
}

int TQtPrompts::Choose(QWidget* parent, TMessageKind kind, const QString& text, const QStringList& buttons) {
    QMessageBox box(KindIcon(kind), KindTitle(kind), text, QMessageBox::NoButton, parent);
    box.setObjectName("MessageBox");
    std::vector<QPushButton*> pushed;
    // The caption being added is the last when the count so far plus one equals the total: of
    // three captions, the third sees 2 + 1 = 3 and gets the reject role.
    for (const QString& caption : buttons)
        pushed.push_back(box.addButton(caption, pushed.size() + 1 == static_cast<std::size_t>(buttons.size())
                                                    ? QMessageBox::RejectRole
                                                    : QMessageBox::AcceptRole));
    // Without captions nothing is shown and the result is -1; pushed.back() below needs at least
    // one button.
    if (pushed.empty()) return -1;
    box.setEscapeButton(pushed.back());
    box.setDefaultButton(pushed.back());  // Enter by accident takes the harmless answer
    box.exec();
    // The index follows the order of the captions, whatever order the style lays the buttons out
    // in.
    for (std::size_t i = 0; i < pushed.size(); ++i)
        if (box.clickedButton() == pushed[i]) return static_cast<int>(i);
    return static_cast<int>(pushed.size()) - 1;
}

bool TQtPrompts::InputBox(QWidget* parent, const QString& title, const QString& prompt, QString& value) {
    QInputDialog dialog(parent);
    dialog.setObjectName("InputBox");
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(value);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setMinimumWidth(320);
    // On cancel value is left untouched, so the caller keeps the text it passed in.
    if (dialog.exec() != QDialog::Accepted) return false;
    value = dialog.textValue();
    return true;
}

static QString RunFileDialog(QWidget* parent, const TFileDialogRequest& request, bool save) {
    QFileDialog dialog(parent, request.Title);
    dialog.setObjectName(save ? "SaveDialog" : "OpenDialog");
    // The lookups of the file model and the name field below depend on this: a native dialog does
    // not offer those child widgets.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The program asks about an existing file itself, with its own text.
    if (save) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilters(QtNameFilters(request.Filter));
    dialog.setDefaultSuffix(request.DefaultExtension);
    if (!save) {
        // Qt adds the suffix to every typed name without a dot, so a file without an extension could never
        // be typed: a name that exists as it stands is taken as typed (textEdited comes before Qt checks the
        // name). Qt also refuses a typed name its filter hides, so such files are listed greyed instead.
        if (auto* model = dialog.findChild<QFileSystemModel*>()) model->setNameFilterDisables(true);
        if (auto* typedName = dialog.findChild<QLineEdit*>("fileNameEdit")) {
            QObject::connect(typedName, &QLineEdit::textEdited, &dialog,
                             [&dialog, suffix = request.DefaultExtension](const QString& typed) {
                                 // A relative name is looked up in the folder the dialog shows at
                                 // that moment; an absolute one is taken as it is.
                                 const QString path = QDir(dialog.directory()).filePath(typed);
                                 const bool asTyped = !typed.isEmpty() && QFileInfo::exists(path);
                                 // Decided anew at each edit. With the extension "pbb", typing
                                 // "notes" where a file "notes" exists clears the suffix; one more
                                 // letter that matches no file brings it back. suffix is a copy
                                 // held by the lambda.
                                 dialog.setDefaultSuffix(asTyped ? QString() : suffix);
                             });
        }
    }
    // A bare proposal goes into the folder used last, at first the home folder: never the program's own
    // folder by accident.
    static QString lastFolder = QDir::homePath();
    // Set before selectFile, so that a bare name lands in this folder while an absolute proposal
    // can still move the dialog to its own.
    dialog.setDirectory(lastFolder);
    if (!request.ProposedPath.isEmpty()) dialog.selectFile(request.ProposedPath);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    const QString chosen = dialog.selectedFiles().constFirst();
    // Reached only after an accepted choice, so a cancelled dialog does not move the folder.
    // Saving and opening share it until the program ends.
    lastFolder = QFileInfo(chosen).absolutePath();
    return chosen;
}

QString TQtPrompts::SaveFileName(QWidget* parent, const TFileDialogRequest& request) {
    return RunFileDialog(parent, request, true);
}

QString TQtPrompts::OpenFileName(QWidget* parent, const TFileDialogRequest& request) {
    return RunFileDialog(parent, request, false);
}

int TQtPrompts::ExecDialog(QDialog& dialog) {
    // mrOk has the value of QDialog::Accepted, 1. Every other result becomes mrCancel, including
    // the 0 that a rejected or closed dialog gives, so callers see just these two values.
    return dialog.exec() == mrOk ? mrOk : mrCancel;
}

}  // namespace tarnwick
