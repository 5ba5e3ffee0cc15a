#pragma once
// Tells when the desktop's screen locks or the machine goes to sleep: the freedesktop and GNOME screen
// savers' ActiveChanged(true) on the session bus, logind's Lock of this program's session and its
// PrepareForSleep(true) on the system bus, wherever they exist. On a system without either bus (or without
// the services) it never signals, and nothing else happens.
#include <QDBusConnection>
#include <QObject>

class QDBusPendingCallWatcher;

namespace tarnwick {

class TScreenLockWatch : public QObject {
    Q_OBJECT
public:
    // The user's session bus and the system bus.
    explicit TScreenLockWatch(QObject* parent = nullptr);
    // The given buses, which tests replace with private ones.
    TScreenLockWatch(const QDBusConnection& session, const QDBusConnection& system,
                     QObject* parent = nullptr);

signals:
    void ScreenLocked();

private slots:
    void ScreenSaverActiveChanged(bool active);
    void SessionLocked();
    void PrepareForSleep(bool sleeping);

private:
    void SessionFound(QDBusPendingCallWatcher* call);

    QDBusConnection system_;
};

}  // namespace tarnwick
