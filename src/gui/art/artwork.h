#pragma once
// The program's pictures, drawn in code so they scale cleanly and need no image files; the program's icon
// is the exception, made from the files that are installed for the desktop.
#include <QIcon>
#include <QPixmap>

namespace tarnwick::art {

// The 13 TreeImages (16x16 unless a size is asked for), by TTreeImage index.
QPixmap TreeImage(int index, int size = 16);
// The view-mode pictures 1 to 3 (48x32): a list cell above an edit box, masked or in clear.
QPixmap ViewModePicture(int mode);

enum class TGlyph {
    OpenBase,
    SaveBase,
    CloseBase,
    MasterPassword,
    Backup,
    CreateBase,
    RenameBase,
    NewFolder,
    NewRecord,
    EditRecord,
    ChangePassword,
    History,
    Delete,
};
// A toolbar or side-bar glyph of the given size.
QIcon Glyph(TGlyph glyph, int size);
QIcon ProgramIcon();  // from the icon files, not drawn

}  // namespace tarnwick::art
