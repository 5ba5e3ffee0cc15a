/*
 * Puts a secret on the clipboard as plain text plus a hint for clipboard managers, and fetches
 * clipboard text through UTF-8 bytes, the form SingleLineValue works on.
 */
#include "secret_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "single_line_value.h"
#include "text.h"

namespace tarnwick {

void CopySecretText(const QString& text) {
    if (text.isEmpty()) return;
    auto* data = new QMimeData;
    data->setText(text);
    data->setData(kPasswordManagerHint, QByteArrayLiteral("secret"));
    QGuiApplication::clipboard()->setMimeData(data);  // the clipboard takes the data
}

QString ClipboardLine() {
    return ToQ(SingleLineValue(FromQ(QGuiApplication::clipboard()->text())));
}

}  // namespace tarnwick
