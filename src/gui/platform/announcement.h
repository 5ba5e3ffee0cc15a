#pragma once
// Messages a screen reader speaks without the focus moving: a notification object of the window that is
// shown anew with each message. Qt 6.4 has no announcement event of its own.
#include <QString>

class QWidget;

namespace tarnwick {

// Announces text once, through the window that holds `inWindow`. An empty text announces nothing.
void Announce(QWidget& inWindow, const QString& text);
// The text last announced in that window (empty before the first).
QString LastAnnouncement(const QWidget& inWindow);

}  // namespace tarnwick
