#pragma once
// Tells when the desktop's screen locks: the freedesktop screen saver's ActiveChanged(true) on the
// session bus and logind's Lock of this program's session on the system bus, wherever they exist. On a
// system without either bus (or without the services) it never signals, and nothing else happens.
#include <QObject>

namespace tarnwick {

class TScreenLockWatch : public QObject {
    Q_OBJECT
public:
    explicit TScreenLockWatch(QObject* parent = nullptr);

signals:
    void ScreenLocked();

private slots:
    void ScreenSaverActiveChanged(bool active);
    void SessionLocked();
};

}  // namespace tarnwick
