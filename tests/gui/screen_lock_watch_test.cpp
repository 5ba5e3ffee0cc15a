// The screen-lock watch on a real session bus (run under a private dbus-run-session): the screen savers'
// ActiveChanged(true) is a lock, ActiveChanged(false) none; logind, played by a second connection to the
// same bus, answers which session this is and then signals its Lock and PrepareForSleep. Without a bus
// the watch only stays quiet.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QSignalSpy>
#include <QTest>

#include "gui/platform/screen_lock_watch.h"

using namespace tarnwick;

namespace {

const QString kSession = "/org/freedesktop/login1/session/_31";

// logind's manager, holding its answer to GetSessionByPID until the test lets it go.
class TFakeLogind : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    QDBusMessage Question;

public slots:
    QDBusObjectPath GetSessionByPID(uint) {
        setDelayedReply(true);
        Question = message();
        return {};
    }
};

// Counts a signal of the test's own.
class TSentinel : public QObject {
    Q_OBJECT
public:
    int Heard = 0;
public slots:
    void Done() { ++Heard; }
};

bool SendSignal(QDBusConnection& bus, const QString& path, const QString& interface, const QString& name,
                const QVariantList& arguments = {}) {
    QDBusMessage signal = QDBusMessage::createSignal(path, interface, name);
    signal.setArguments(arguments);
    return bus.send(signal);
}

}  // namespace

class ScreenLockWatchTest : public QObject {
    Q_OBJECT
private slots:
    void ScreenSaverSignals_data();
    void ScreenSaverSignals();
    void LogindSessionLockAndSleep();
};

void ScreenLockWatchTest::ScreenSaverSignals_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("interface");
    QTest::newRow("freedesktop") << "/org/freedesktop/ScreenSaver"
                                 << "org.freedesktop.ScreenSaver";
    QTest::newRow("GNOME") << "/org/gnome/ScreenSaver"
                           << "org.gnome.ScreenSaver";
}

void ScreenLockWatchTest::ScreenSaverSignals() {
    QFETCH(QString, path);
    QFETCH(QString, interface);
    TScreenLockWatch watch;
    QSignalSpy locked(&watch, &TScreenLockWatch::ScreenLocked);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QCOMPARE(locked.count(), 0);
        QSKIP("no session bus: the watch has nothing to listen to");
    }
    QVERIFY(SendSignal(bus, path, interface, "ActiveChanged", {false}));
    QVERIFY(SendSignal(bus, path, interface, "ActiveChanged", {true}));
    QTRY_COMPARE(locked.count(), 1);
    // The unlock went first; had it counted, the count would be 2 once the second signal arrived.
    QVERIFY(SendSignal(bus, path, interface, "ActiveChanged", {true}));
    QTRY_COMPARE(locked.count(), 2);
}

void ScreenLockWatchTest::LogindSessionLockAndSleep() {
    QDBusConnection watched = QDBusConnection::sessionBus();
    if (!watched.isConnected()) QSKIP("no session bus to play logind on");
    QDBusConnection logind = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-logind");
    TFakeLogind manager;
    QVERIFY(logind.registerObject("/org/freedesktop/login1", &manager, QDBusConnection::ExportAllSlots));
    QVERIFY(logind.registerService("org.freedesktop.login1"));
    TSentinel sentinel;
    QVERIFY(watched.connect(QString(), "/test", "org.tarnwick.Test", "Done", &sentinel, SLOT(Done())));
    // Signals from one sender arrive in order: once the sentinel is heard, so was everything before it.
    auto flush = [&] {
        const int before = sentinel.Heard;
        QVERIFY(SendSignal(logind, "/test", "org.tarnwick.Test", "Done"));
        QTRY_COMPARE(sentinel.Heard, before + 1);
    };

    // The session bus stands in for the system bus too. The watch is made while logind has not answered:
    // a watch that waited for the answer would find no session and never hear the Lock below.
    TScreenLockWatch watch(watched, watched);
    QSignalSpy locked(&watch, &TScreenLockWatch::ScreenLocked);
    QTRY_COMPARE(manager.Question.type(), QDBusMessage::MethodCallMessage);
    QVERIFY(logind.send(manager.Question.createReply(QVariant::fromValue(QDBusObjectPath(kSession)))));
    QTRY_VERIFY(!watch.findChild<QDBusPendingCallWatcher*>());  // the answer is taken
    // A round trip of the watch's connection: the bus has taken its interest in the session's signals.
    QVERIFY(watched.interface()->isServiceRegistered("org.freedesktop.login1"));

    const QString session = "org.freedesktop.login1.Session";
    const QString manager1 = "org.freedesktop.login1.Manager", path = "/org/freedesktop/login1";
    QVERIFY(SendSignal(logind, "/org/freedesktop/login1/session/_32", session, "Lock"));  // another session
    flush();
    QCOMPARE(locked.count(), 0);
    QVERIFY(SendSignal(logind, kSession, session, "Lock"));
    flush();
    QCOMPARE(locked.count(), 1);
    QVERIFY(SendSignal(logind, path, manager1, "PrepareForSleep", {false}));  // waking
    flush();
    QCOMPARE(locked.count(), 1);
    QVERIFY(SendSignal(logind, path, manager1, "PrepareForSleep", {true}));
    flush();
    QCOMPARE(locked.count(), 2);
    QDBusConnection::disconnectFromBus("fake-logind");
}

QTEST_MAIN(ScreenLockWatchTest)
#include "screen_lock_watch_test.moc"
