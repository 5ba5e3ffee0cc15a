// A copied credential on the clipboard: marked secret, and taken off again after the delay the settings
// give, when the base is closed and when the program ends, but only while the clipboard still holds it.
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QSettings>
#include <QTest>

#include "edit_fixture.h"
#include "gui/platform/secret_clipboard.h"
#include "gui/platform/settings.h"
#include "gui/tree/edit_link.h"

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

QString ClipboardText() {
    return QGuiApplication::clipboard()->text();
}

void SetClearSeconds(const QVariant& value) {
    QSettings(kSettingsOrganisation, kSettingsApplication).setValue("ClipboardClearSeconds", value);
}

// Copies Webmail's password "secret" with Ctrl+C in its editor.
void CopyPassword(TEditFixture& f) {
    f.FocusCell("Webmail", 2);
    EditBox(*f.Form)->selectAll();
    QTest::keyClick(EditBox(*f.Form), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(ClipboardText(), QString("secret"));
}

}  // namespace

class SecretClipboardTest : public QObject {
    Q_OBJECT
private slots:
    void ClearDelaySetting_data();
    void ClearDelaySetting();
    void ClearedAfterTheDelay();
    void AnotherCopyIsNotCleared();
    void ClearedWhenTheBaseCloses();
    void ClearedWhenTheProgramEnds();
    void ClearingLeavesTheOpenEditAlone();
};

void SecretClipboardTest::ClearDelaySetting_data() {
    QTest::addColumn<QVariant>("stored");  // invalid: not stored
    QTest::addColumn<int>("seconds");
    QTest::newRow("not stored") << QVariant() << 10;
    QTest::newRow("stored") << QVariant(25) << 25;
    QTest::newRow("the shortest") << QVariant(1) << 1;
    QTest::newRow("the longest") << QVariant(3600) << 3600;
    QTest::newRow("zero would never clear") << QVariant(0) << 10;
    QTest::newRow("negative") << QVariant(-5) << 10;
    QTest::newRow("too long") << QVariant(3601) << 10;
    QTest::newRow("not a number") << QVariant("soon") << 10;
}

void SecretClipboardTest::ClearDelaySetting() {
    QFETCH(QVariant, stored);
    QFETCH(int, seconds);
    TTestEnvironment env;
    QSettings(kSettingsOrganisation, kSettingsApplication).setValue("Left", 1);  // the store exists
    if (stored.isValid()) SetClearSeconds(stored);
    QCOMPARE(TSettings().Read(settings::ClipboardClearSeconds), seconds);
}

void SecretClipboardTest::ClearedAfterTheDelay() {
    TEditFixture f;
    SetClearSeconds(1);
    CopyPassword(f);
    QVERIFY(SecretClearPending());
    QTRY_COMPARE(ClipboardText(), QString());
    QVERIFY(!SecretClearPending());
    QVERIFY(f.Form->IsEditing());  // the edit itself goes on
    QCOMPARE(EditBox(*f.Form)->text(), QString("secret"));
}

void SecretClipboardTest::AnotherCopyIsNotCleared() {
    TEditFixture f;
    SetClearSeconds(1);
    CopyPassword(f);
    QGuiApplication::clipboard()->setText("copied elsewhere");  // as another program would
    QTRY_VERIFY(!SecretClearPending());
    QCOMPARE(ClipboardText(), QString("copied elsewhere"));
    Click(*f.Form, "SpeedButton2");  // closing the base leaves it too
    QCOMPARE(ClipboardText(), QString("copied elsewhere"));
}

void SecretClipboardTest::ClearedWhenTheBaseCloses() {
    TEditFixture f;  // the delay of 10 seconds is not waited for
    CopyPassword(f);
    Click(*f.Form, "SpeedButton2");
    QCOMPARE(f.Form->ProgramMode(), 0);
    QCOMPARE(ClipboardText(), QString());
    QVERIFY(!SecretClearPending());
}

void SecretClipboardTest::ClearedWhenTheProgramEnds() {
    TEditFixture f;
    CopyPassword(f);
    f.Form.reset();  // the window goes with the base still open
    QCOMPARE(ClipboardText(), QString());
}

void SecretClipboardTest::ClearingLeavesTheOpenEditAlone() {
    // The whole text copied shares its characters with the edit's; clearing wipes only its own.
    TEditFixture f;
    SetClearSeconds(1);
    CopyPassword(f);
    QTRY_VERIFY(!SecretClearPending());
    QCOMPARE(EditBox(*f.Form)->text(), QString("secret"));
    QTest::keyClick(EditBox(*f.Form), Qt::Key_Return);
    QCOMPARE(f.Record("Webmail").Password, std::string("secret"));
    QVERIFY(!f.Form->IsModified());
}

QTEST_MAIN(SecretClipboardTest)
#include "secret_clipboard_test.moc"
