#pragma once
// The clipboard as the in-place editor uses it: copied credentials are marked secret, so clipboard
// managers that honour the hint neither keep nor show them, and are taken off the clipboard again after
// a delay, when the base is closed and when the program ends. Pasted text comes in as one line.
#include <QDeadlineTimer>
#include <QString>

class QLineEdit;

namespace tarnwick {

// The MIME type clipboard managers read to leave a copied secret out of their history.
inline constexpr char kPasswordManagerHint[] = "x-kde-passwordManagerHint";

// Puts text on the clipboard, marked secret, to be cleared after the delay the settings give, and
// returns when it is cleared (a status bar counts down to that). An empty text leaves the clipboard as
// it is and returns an expired deadline.
QDeadlineTimer CopySecretText(const QString& text);
// Takes what CopySecretText (or a secret line edit's selection) put on the clipboard and the primary
// selection off again, where it is still there; what another program or a later copy put there stays.
void ClearCopiedSecrets();
// A copied secret is still waiting for its delay.
bool SecretClearPending();
// Where the text CopySecretText last put on the clipboard is: still there, taken off by us (delay, close,
// end), or replaced by another copy, which is left alone.
enum class TCopiedSecret { OnClipboard, Cleared, Replaced };
TCopiedSecret CopiedSecretState();

// A line edit holding a secret: the text it selects (by mouse or keys) reaches the X11 primary selection
// only marked secret, and is cleared as a copy is.
void MarkSecretEdit(QLineEdit& edit);

// Zeroes the whole buffer of text in place, so every QString sharing it loses its characters too, then
// empties it. Static text (a literal) is only emptied.
void WipeText(QString& text);

// The clipboard's text with line breaks and zero characters made blanks, as a single-line value needs it.
QString ClipboardLine();

}  // namespace tarnwick
