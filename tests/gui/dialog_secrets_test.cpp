// The record dialog, the change dialog and the generator must leave no copy of a password in memory given
// back to the heap, nor in their fields once they are done. Qt keeps its texts in memory from malloc, so this
// program replaces free and realloc: while a scan runs, every block being freed is searched for the secrets,
// in UTF-8 and in UTF-16, before it goes.
#include <execinfo.h>
#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/seeded_random.h"
#include "core/generate/password_generator.h"
#include "core/security/secure_string.h"
#include "gui/dialogs/form1.h"
#include "gui/dialogs/form2.h"
#include "gui/dialogs/form4.h"
#include "gui/dialogs/form5.h"
#include "gui/dialogs/generator_dialog.h"
#include "gui/dialogs/shown_text.h"
#include "scripted_prompts.h"
#include "test_support.h"

// AddressSanitizer owns malloc and free; there the scan cannot run.
#if defined(__SANITIZE_ADDRESS__)
#define TARNWICK_FREED_MEMORY_SCAN 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARNWICK_FREED_MEMORY_SCAN 0
#endif
#endif
#ifndef TARNWICK_FREED_MEMORY_SCAN
#define TARNWICK_FREED_MEMORY_SCAN 1
#endif

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);
}

namespace {

// In static arrays, so no heap block of the test itself holds them.
constexpr char kRecordPassword[] = "rec-pw-9f3e-that-no-small-buffer-holds";
constexpr char kOldPassword[] = "old-pw-71c2-kept-in-the-history-list";
constexpr char kNewPassword[] = "new-pw-5d0a-typed-into-the-change-box";
constexpr char kMaster[] = "master-3b8e-typed-into-the-prompt";
constexpr const char* kSecrets[] = {kRecordPassword, kOldPassword, kNewPassword, kMaster};

// A password the generator will make from a known seed, worked out before the scan.
char generatedSecret[tarnwick::kMaxGeneratedLength + 1] = {};

bool scanning = false;
int leaks = 0;

#if TARNWICK_FREED_MEMORY_SCAN
bool inScan = false;

bool HoldsUtf16(const unsigned char* block, std::size_t size, const char* secret) {
    const std::size_t length = std::strlen(secret);
    if (size < 2 * length) return false;
    for (std::size_t at = 0; at + 2 * length <= size; ++at) {
        std::size_t i = 0;
        while (i < length && block[at + 2 * i] == static_cast<unsigned char>(secret[i]) &&
               block[at + 2 * i + 1] == 0)
            ++i;
        if (i == length) return true;
    }
    return false;
}

void Scan(void* block) {
    if (!block || !scanning || inScan) return;
    inScan = true;
    const std::size_t size = ::malloc_usable_size(block);
    const char* const all[] = {kSecrets[0], kSecrets[1], kSecrets[2], kSecrets[3], generatedSecret};
    for (const char* whole : all) {
        if (!*whole) continue;
        const char* secret = whole + 1;  // a cleared std::string keeps all but its first byte
        if (::memmem(block, size, secret, std::strlen(secret)) ||
            HoldsUtf16(static_cast<const unsigned char*>(block), size, secret)) {
            ++leaks;
            if (std::getenv("TARNWICK_SECRETS_TRACE")) {  // where the copy was freed, to find its maker
                void* frames[24];
                ::backtrace_symbols_fd(frames, ::backtrace(frames, 24), STDERR_FILENO);
                // A trace for a developer: nothing to do if it cannot be written.
                [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, "----\n", 5);
            }
            break;
        }
    }
    inScan = false;
}
#endif

}  // namespace

#if TARNWICK_FREED_MEMORY_SCAN
// Blocks start zeroed, so what a freed block holds was written while it was in use, not left in the
// heap by an earlier owner (the test's own set-up, or a thread that freed it before the scan began).
extern "C" void* malloc(std::size_t size) {
    void* block = __libc_malloc(size);
    if (block) std::memset(block, 0, ::malloc_usable_size(block));
    return block;
}

extern "C" void free(void* block) {
    Scan(block);
    __libc_free(block);
}

extern "C" void* realloc(void* block, std::size_t size) {
    if (!block) return malloc(size);
    if (size == 0) {
        free(block);
        return nullptr;
    }
    const std::size_t had = ::malloc_usable_size(block);
    if (!scanning) {
        // What the block grows by starts zeroed too.
        void* grown = __libc_realloc(block, size);
        if (!grown) return nullptr;
        const std::size_t has = ::malloc_usable_size(grown);
        if (has > had) std::memset(static_cast<char*>(grown) + had, 0, has - had);
        return grown;
    }
    // Moved by hand, so the old block is scanned before it is given back.
    void* moved = malloc(size);
    if (!moved) return nullptr;
    std::memcpy(moved, block, std::min(size, had));
    free(block);
    return moved;
}

#endif

using namespace tarnwick;

class DialogSecretsTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        if (!TARNWICK_FREED_MEMORY_SCAN) QSKIP("freed memory cannot be scanned under AddressSanitizer");
    }
    void RecordDialogLeavesNoPassword();
    void ChangeDialogLeavesNoPassword();
    void MasterPasswordPromptsLeaveNoPassword();
    void BaseLeftAnyWayLeavesNoPassword_data();
    void BaseLeftAnyWayLeavesNoPassword();
    void GeneratorLeavesNoPassword();
};

namespace {

TPassNode SecretRecord() {
    TPassNode r;
    r.Kind = nkPassword;
    r.Name = "Webmail";
    r.UserName = "alice";
    r.Password = kRecordPassword;
    r.History.push_back(THistoryPass{kOldPassword, "bob", {"moved"}, 37000, 0.5});
    return r;
}

void TypeSecret(QWidget* edit, const char* secret) {
    for (const char* key = secret; *key; ++key) QTest::keyClick(edit, *key);
}

// Shows the dialog as the user sees it, so the fields lay out and paint their texts.
bool Show(QDialog& dialog) {
    dialog.show();
    return QTest::qWaitForWindowExposed(&dialog);
}

bool FieldsHold(const QDialog& dialog) {
    for (const QLineEdit* edit : dialog.findChildren<QLineEdit*>())
        for (const char* secret : kSecrets)
            if (edit->text().contains(QLatin1String(secret)) ||
                edit->displayText().contains(QLatin1String(secret)))
                return true;
    return false;
}

}  // namespace

void DialogSecretsTest::RecordDialogLeavesNoPassword() {
    TPassNode record = SecretRecord();  // made before the scan; its own copies are wiped with the base
    auto* form = new TForm1;
    TScriptedPrompts prompts;
    prompts.AnswerDialog([&](QDialog& d) {
        if (!Show(d)) return -1;
        form->PageControl1->setCurrentIndex(1);
        form->Edit5->selectAll();
        for (const char* key = kNewPassword; *key; ++key) QTest::keyClick(form->Edit5, *key);
        form->PageControl1->setCurrentIndex(4);
        QListWidget* list = form->ListBox1;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        if (form->Edit3->text() != QLatin1String(kOldPassword)) return -2;
        d.repaint();
        return TScriptedPrompts::ClickButton(d, "Button2");
    });
    scanning = true;
    leaks = 0;
    form->EditPassword(record, 2, prompts);
    const bool kept = FieldsHold(*form);
    delete form;
    scanning = false;
    QVERIFY(prompts.AllAnswered());
    QVERIFY2(!kept, "a password stays in the dialog once it is done");
    QCOMPARE(leaks, 0);
    QCOMPARE(record.Password, std::string(kNewPassword));
}

void DialogSecretsTest::ChangeDialogLeavesNoPassword() {
    TPassNode record = SecretRecord();
    auto* form = new TForm2;
    TScriptedPrompts prompts;
    prompts.AnswerDialog([&](QDialog& d) {
        if (!Show(d)) return -1;
        form->Edit5->selectAll();
        for (const char* key = kNewPassword; *key; ++key) QTest::keyClick(form->Edit5, *key);
        d.repaint();
        return TScriptedPrompts::ClickButton(d, "Button1");
    });
    scanning = true;
    leaks = 0;
    const bool changed = form->ChangePasswords(record, prompts);
    const bool kept = FieldsHold(*form);
    delete form;
    scanning = false;
    QVERIFY(changed);
    QVERIFY(prompts.AllAnswered());
    QVERIFY2(!kept, "a password stays in the dialog once it is done");
    QCOMPARE(leaks, 0);
    QCOMPARE(record.Password, std::string(kNewPassword));
}

void DialogSecretsTest::MasterPasswordPromptsLeaveNoPassword() {
    test::TTestEnvironment env;
    test::WriteCatalogue(env, {{"Home", "tarnb0.dat"}});
    TScriptedPrompts prompts;
    auto form = test::MakeForm(env, prompts);
    // A new base, its master password typed twice, then closed and opened with it again, and the master
    // password shown for a change that keeps it.
    prompts.AnswerDialog([](QDialog& d) {
        if (!Show(d)) return -1;
        QTest::keyClicks(d.findChild<QLineEdit*>("Edit1"), "Work");
        TypeSecret(d.findChild<QLineEdit*>("Edit2"), kMaster);
        TypeSecret(d.findChild<QLineEdit*>("Edit3"), kMaster);
        return TScriptedPrompts::ClickButton(d, "Button1");
    });
    prompts.AnswerDialog([](QDialog& d) {
        if (!Show(d)) return -1;
        TypeSecret(d.findChild<QLineEdit*>("Edit1"), kMaster);
        return TScriptedPrompts::ClickButton(d, "Button1");
    });
    prompts.AnswerDialog([](QDialog& d) {
        if (!Show(d)) return -1;
        return TScriptedPrompts::ClickButton(d, "Button1");
    });
    scanning = true;
    leaks = 0;
    test::Click(*form, "SpeedButton12");
    const bool created = form->ProgramMode() == 1;
    test::Click(*form, "SpeedButton2");
    test::FocusRow(*form, 1);
    test::Click(*form, "SpeedButton11");
    const bool opened = form->ProgramMode() == 1;
    test::Click(*form, "SpeedButton3");
    const bool unchanged = !form->IsModified();
    test::Click(*form, "SpeedButton2");
    const bool kept = FieldsHold(*test::Dialog<TForm4>(*form)) || FieldsHold(*test::Dialog<TForm5>(*form));
    form.reset();
    scanning = false;
    QVERIFY(created && opened && unchanged);
    QVERIFY(prompts.AllAnswered());
    QVERIFY2(!kept, "the master password stays in a prompt");
    QCOMPARE(leaks, 0);
}

void DialogSecretsTest::BaseLeftAnyWayLeavesNoPassword_data() {
    QTest::addColumn<QString>("how");
    // Accepted as a base, then its tree fails to build on the line after the record.
    QTest::newRow("tree fails to load") << "damaged";
    // The window goes without its close handler, as when the program is ended.
    QTest::newRow("window destroyed with the base open") << "open";
    // The password proves the deletion; the base is read but never opened.
    QTest::newRow("base deleted") << "delete";
}

void DialogSecretsTest::BaseLeftAnyWayLeavesNoPassword() {
    QFETCH(QString, how);
    const bool damaged = how == "damaged";
    test::TTestEnvironment env;
    test::WriteCatalogue(env, {{"Home", "tarnb0.dat"}});
    TStringList lines = {"/optionviewmode 2", "/Item 1 0", "Name Webmail",
                         std::string("Password ") + kRecordPassword, "/End"};
    if (damaged) lines.push_back("/Item x 1");
    test::WriteBase(env, "tarnb0.dat", lines, kMaster);
    TScriptedPrompts prompts;
    auto form = test::MakeForm(env, prompts);
    prompts.AnswerDialog([](QDialog& d) {
        if (!Show(d)) return -1;
        TypeSecret(d.findChild<QLineEdit*>("Edit1"), kMaster);
        return TScriptedPrompts::ClickButton(d, "Button1");
    });
    if (how == "delete") prompts.AnswerMessage(mbOK);
    test::FocusRow(*form, 0);
    scanning = true;
    leaks = 0;
    if (how == "delete")
        test::Action(*form, "Delete2")->trigger();
    else
        test::Click(*form, "SpeedButton11");
    const int mode = form->ProgramMode();
    const int entries = form->Tree().TopLevelCount();
    form.reset();
    scanning = false;
    QVERIFY(prompts.AllAnswered());
    QCOMPARE(mode, how == "open" ? 1 : 0);
    if (how == "delete") QCOMPARE(entries, 0);
    QCOMPARE(leaks, 0);
}

void DialogSecretsTest::GeneratorLeavesNoPassword() {
    constexpr std::uint64_t seed = 11;
    {
        testing::TSeededRandom random(seed);
        std::string expected = GeneratePassword({}, random);
        std::memcpy(generatedSecret, expected.data(), expected.size());
        WipeString(expected);
    }
    QDialog host;
    auto* field = new QLineEdit(&host);
    MakeSecretField(*field);
    TScriptedPrompts prompts;
    prompts.AnswerDialog([](QDialog& d) {
        if (!Show(d)) return -1;
        auto* result = d.findChild<QLineEdit*>("Result");
        if (!result || result->text() != QLatin1String(generatedSecret)) return -2;
        QTest::mouseClick(d.findChild<QPushButton*>("OkButton"), Qt::LeftButton);
        return d.result();
    });
    testing::TSeededRandom random(seed);
    scanning = true;
    leaks = 0;
    const bool given = TGeneratorDialog::GenerateInto(*field, prompts, &host, &random);
    const bool inField = field->text() == QLatin1String(generatedSecret);
    WipeField(*field);  // as the record and change dialogs do when they are done
    scanning = false;
    std::memset(generatedSecret, 0, sizeof generatedSecret);
    QVERIFY(prompts.AllAnswered());
    QVERIFY(given && inField);
    QCOMPARE(leaks, 0);
}

QTEST_MAIN(DialogSecretsTest)
#include "dialog_secrets_test.moc"
