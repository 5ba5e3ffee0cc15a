#pragma once
// The clipboard as the in-place editor uses it: copied credentials are marked secret, so clipboard
// managers that honour the hint neither keep nor show them, and pasted text comes in as one line.
#include <QString>

namespace tarnwick {

// The MIME type clipboard managers read to leave a copied secret out of their history.
inline constexpr char kPasswordManagerHint[] = "x-kde-passwordManagerHint";

// Puts text on the clipboard, marked secret. An empty text leaves the clipboard as it is.
void CopySecretText(const QString& text);
// The clipboard's text with line breaks and zero characters made blanks, as a single-line value needs it.
QString ClipboardLine();

}  // namespace tarnwick
