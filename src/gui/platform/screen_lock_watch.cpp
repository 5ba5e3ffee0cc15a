#include "gui/platform/screen_lock_watch.h"

#include <unistd.h>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace tarnwick {

namespace {

const QString kLogin1 = "org.freedesktop.login1";

}  // namespace

TScreenLockWatch::TScreenLockWatch(QObject* parent)
    : TScreenLockWatch(QDBusConnection::sessionBus(), QDBusConnection::systemBus(), parent) {}

TScreenLockWatch::TScreenLockWatch(const QDBusConnection& session, const QDBusConnection& system,
                                   QObject* parent)
    : QObject(parent), system_(system) {
    QDBusConnection sessionBus = session;
    if (sessionBus.isConnected()) {
        sessionBus.connect(QString(), "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
                           "ActiveChanged", this, SLOT(ScreenSaverActiveChanged(bool)));
        sessionBus.connect(QString(), "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged",
                           this, SLOT(ScreenSaverActiveChanged(bool)));
    }

    if (!system_.isConnected()) return;
    system_.connect(kLogin1, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
                    this, SLOT(PrepareForSleep(bool)));
    // logind signals Lock on the session object, so only the session this program runs in counts. The
    // question is asked without waiting: a slow or stuck logind must not hold up the window.
    QDBusMessage ask = QDBusMessage::createMethodCall(kLogin1, "/org/freedesktop/login1",
                                                      "org.freedesktop.login1.Manager", "GetSessionByPID");
    ask << static_cast<uint>(getpid());
    auto* call = new QDBusPendingCallWatcher(system_.asyncCall(ask), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, &TScreenLockWatch::SessionFound);
}

void TScreenLockWatch::SessionFound(QDBusPendingCallWatcher* call) {
    call->deleteLater();
    const QDBusPendingReply<QDBusObjectPath> path = *call;
    if (path.isError()) return;  // no logind, or this program runs in no session of it
    system_.connect(kLogin1, path.value().path(), "org.freedesktop.login1.Session", "Lock", this,
                    SLOT(SessionLocked()));
}

void TScreenLockWatch::ScreenSaverActiveChanged(bool active) {
    if (active) emit ScreenLocked();
}

void TScreenLockWatch::SessionLocked() {
    emit ScreenLocked();
}

void TScreenLockWatch::PrepareForSleep(bool sleeping) {
    if (sleeping) emit ScreenLocked();  // false comes on waking
}

}  // namespace tarnwick
