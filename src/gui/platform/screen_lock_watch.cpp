#include "gui/platform/screen_lock_watch.h"

#include <unistd.h>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>

namespace tarnwick {

TScreenLockWatch::TScreenLockWatch(QObject* parent) : QObject(parent) {
    QDBusConnection session = QDBusConnection::sessionBus();
    if (session.isConnected())
        session.connect(QString(), "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
                        "ActiveChanged", this, SLOT(ScreenSaverActiveChanged(bool)));

    // logind signals Lock on the session object, so only the session this program runs in counts.
    QDBusConnection system = QDBusConnection::systemBus();
    if (!system.isConnected()) return;
    QDBusInterface manager("org.freedesktop.login1", "/org/freedesktop/login1",
                           "org.freedesktop.login1.Manager", system);
    if (!manager.isValid()) return;
    const QDBusReply<QDBusObjectPath> path = manager.call("GetSessionByPID", static_cast<uint>(getpid()));
    if (!path.isValid()) return;
    system.connect("org.freedesktop.login1", path.value().path(), "org.freedesktop.login1.Session", "Lock",
                   this, SLOT(SessionLocked()));
}

void TScreenLockWatch::ScreenSaverActiveChanged(bool active) {
    if (active) emit ScreenLocked();
}

void TScreenLockWatch::SessionLocked() {
    emit ScreenLocked();
}

}  // namespace tarnwick
