// The screen-lock watch on a real session bus (run under a private dbus-run-session): the screen saver's
// ActiveChanged(true) is a lock, ActiveChanged(false) none; without a bus the watch only stays quiet.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

#include "gui/platform/screen_lock_watch.h"

using namespace tarnwick;

class ScreenLockWatchTest : public QObject {
    Q_OBJECT
private slots:
    void ScreenSaverSignals();
};

void ScreenLockWatchTest::ScreenSaverSignals() {
    TScreenLockWatch watch;
    QSignalSpy locked(&watch, &TScreenLockWatch::ScreenLocked);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QCOMPARE(locked.count(), 0);
        QSKIP("no session bus: the watch has nothing to listen to");
    }
    auto send = [&bus](bool active) {
        QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/ScreenSaver",
                                                         "org.freedesktop.ScreenSaver", "ActiveChanged");
        signal << active;
        QVERIFY(bus.send(signal));
    };
    send(false);
    send(true);
    QTRY_COMPARE(locked.count(), 1);
    // The unlock went first; had it counted, the count would be 2 once the second signal arrived.
    send(true);
    QTRY_COMPARE(locked.count(), 2);
}

QTEST_MAIN(ScreenLockWatchTest)
#include "screen_lock_watch_test.moc"
