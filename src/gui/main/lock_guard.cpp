#include "gui/main/lock_guard.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <string_view>

#include "core/model/node_tree.h"
#include "gui/dialogs/settings_dialog.h"
#include "gui/dialogs/shown_text.h"
#include "gui/main/base_commands.h"
#include "gui/main/base_host.h"
#include "gui/platform/announcement.h"
#include "gui/platform/busy_work.h"
#include "gui/platform/colour_scheme.h"
#include "gui/platform/prompts.h"
#include "gui/platform/screen_lock_watch.h"
#include "gui/platform/secret_clipboard.h"
#include "gui/platform/settings.h"
#include "gui/platform/text.h"
#include "gui/platform/widget_text.h"

namespace tarnwick {

namespace {

// How often a lock asked for while a base is still opening looks again.
constexpr int kLockRetryMs = 100;

bool IsUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
            return true;
        default:
            return false;
    }
}

// Hides a window without closing it: QDialog's own hiding would end its exec() and so the command that
// opened it, as if cancelled.
void HideKeepingItOpen(QWidget& window) {
    window.QWidget::setVisible(false);
}

}  // namespace

TLockGuard::TLockGuard(QMainWindow& window, TBaseHost& host, TBaseCommands& commands, TNodeTree& tree,
                       TPrompts& prompts)
    : window_(window), host_(host), commands_(commands), tree_(tree), prompts_(prompts) {
    setObjectName("LockGuard");
    // The timer and the watch live in the window, where tests and tools find them by name.
    idle_ = new QTimer(&window);
    idle_->setObjectName("IdleLockTimer");
    idle_->setSingleShot(true);
    connect(idle_, &QTimer::timeout, this, &TLockGuard::Lock);
    watch_ = new TScreenLockWatch(&window);
    watch_->setObjectName("ScreenLockWatch");
    connect(watch_, &TScreenLockWatch::ScreenLocked, this, &TLockGuard::ScreenLocked);
    dialog_ = new TSettingsDialog(&window);
    BuildPanel();
    connect(unlock_, &QPushButton::clicked, this, &TLockGuard::Unlock);
    connect(password_, &QLineEdit::returnPressed, this, &TLockGuard::Unlock);
    connect(closeBase_, &QPushButton::clicked, this, [this] {
        if (!closed_) return;  // a base with changes is never left without its password
        Reveal();
        // As after Base > Close: the closed base's entry keeps the focus, so Enter opens it again.
        if (TNode* entry = commands_.EntryOfFile(file_)) host_.FocusNode(entry);
    });

    qApp->installEventFilter(this);
    ApplySettings();
}

void TLockGuard::BuildPanel() {
    // The panel is a page beside the client area, so unlocking shows the client area exactly as the
    // program mode left it.
    QMainWindow& window = window_;
    pages_ = new QStackedWidget(&window);
    pages_->setObjectName("LockPages");
    client_ = window.takeCentralWidget();
    pages_->addWidget(client_);
    panel_ = new QWidget(pages_);
    pages_->addWidget(panel_);
    window.setCentralWidget(pages_);
    panel_->setObjectName("LockPanel");
    title_ = new QLabel(panel_);
    title_->setObjectName("LockTitle");
    auto* prompt = new QLabel("Master &password:", panel_);
    password_ = new QLineEdit(panel_);
    password_->setObjectName("UnlockPassword");
    password_->setAccessibleName("Master password");
    MaskWithAsterisks(*password_, true);
    MakeSecretField(*password_);
    prompt->setBuddy(password_);
    unlock_ = new QPushButton("&Unlock", panel_);
    unlock_->setObjectName("UnlockButton");
    closeBase_ = new QPushButton("&Close Base", panel_);
    closeBase_->setObjectName("LockCloseButton");
    closeBase_->setToolTip("Back to the list of bases; the base was closed when it locked");
    message_ = new QLabel(panel_);
    message_->setObjectName("LockMessage");
    message_->setWordWrap(true);
    LayOutPanel(*prompt);
}

void TLockGuard::LayOutPanel(QLabel& prompt) {
    // The prompt keeps a form's width in the middle of however large a window.
    auto* box = new QWidget(panel_);
    box->setMaximumWidth(380);
    auto* row = new QHBoxLayout;
    row->addWidget(&prompt);
    row->addWidget(password_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(unlock_);
    buttons->addWidget(closeBase_);
    auto* inner = new QVBoxLayout(box);
    inner->addWidget(title_, 0, Qt::AlignHCenter);
    inner->addLayout(row);
    inner->addLayout(buttons);
    inner->addWidget(message_);
    // Centred between stretches, not by alignment: an aligned box is given the height its text takes at
    // the panel's full width, and a message that wraps in the narrower box would be cut off.
    auto* centre = new QHBoxLayout;
    centre->addStretch(1);
    centre->addWidget(box);
    centre->addStretch(1);
    auto* layout = new QVBoxLayout(panel_);
    layout->addStretch(1);
    layout->addLayout(centre);
    layout->addStretch(1);
    QWidget::setTabOrder(password_, unlock_);
    QWidget::setTabOrder(unlock_, closeBase_);
}

TLockGuard::~TLockGuard() {
    qApp->removeEventFilter(this);
    WipeField(*password_);
    delete idle_;
    delete watch_;
}

void TLockGuard::ApplySettings() {
    const TSettings stored;
    onScreenLock_ = stored.Read(settings::LockOnScreenLock) != 0;
    const int minutes = idleMinutes_ = stored.Read(settings::LockAfterMinutes);
    if (minutes <= 0) {
        idle_->stop();
        return;
    }
    idle_->setInterval(minutes * 60 * 1000);
    if (!locked_) idle_->start();
}

void TLockGuard::EditSettings() {
    dialog_->Load(TSettings());
    if (prompts_.ExecDialog(*dialog_) != mrOk) return;
    TSettings stored;
    dialog_->Store(stored);
    if (!stored.Sync())
        prompts_.ShowError(host_.DialogParent(),
                           "The settings could not be stored; they hold until the program ends.");
    ApplySettings();
    ApplyColourScheme(static_cast<TColourScheme>(stored.Read(settings::ColourScheme)));
}

void TLockGuard::ScreenLocked() {
    if (onScreenLock_) Lock();
}

void TLockGuard::Lock() {
    if (locked_) return;
    if (host_.ProgramMode() != 1) {
        // A base being opened behind the busy indicator is locked as soon as it is open.
        if (BusyWorkRunning()) QTimer::singleShot(kLockRetryMs, this, &TLockGuard::Lock);
        ApplySettings();  // keeps the idle timer watching
        return;
    }
    // A dialog open over the base is part of a command that goes on after unlocking, with its record.
    commandOpen_ = QApplication::activeModalWidget() != nullptr;
    host_.EndOpenEdit();  // a value typed into a cell is a change like any other, and is kept
    Hide();
    ClearCopiedSecrets();
    TOpenBase& base = commands_.Base();
    file_ = base.File();
    title_->setText(QString("The password base \"%1\" is locked.").arg(ToQ(base.Name())));
    closed_ = !base.Modified() && !commandOpen_;
    closeBase_->setVisible(closed_);
    message_->clear();
    if (closed_) {
        expandedIds_.clear();
        for (TNode* node = tree_.GetFirst(); node; node = tree_.GetNext(node))
            if (node->Expanded) expandedIds_.insert(node->Record.ID);
        const TNode* focused = host_.FocusedNode();
        focusedId_ = focused ? focused->Record.ID : -1;
        commands_.LeaveBase();
        host_.SetProgMode(0);
        commands_.ShowBases();
    }
}

void TLockGuard::Unlock() {
    if (!locked_ || password_->text().isEmpty()) return;
    TWipedString typed(SecretBytes(password_->text()));
    WipeField(*password_);
    if (closed_) {
        if (!commands_.Reopen(file_, std::move(typed))) return;  // the reason is shown; still locked
        for (TNode* node = tree_.GetFirst(); node; node = tree_.GetNext(node)) {
            if (expandedIds_.count(node->Record.ID)) host_.ExpandNode(node);
            if (node->Record.ID == focusedId_) host_.FocusNode(node);
        }
    } else if (!commands_.Base().VerifyPassword(typed.View())) {
        prompts_.ShowError(host_.DialogParent(), kWrongPassword);
        return;
    }
    Reveal();
}

bool TLockGuard::RefusesClose() {
    if (!locked_ || closed_) return false;
    message_->setText(commandOpen_ ? "A dialog is open over the base: unlock it to finish there."
                                   : "The base has unsaved changes: unlock it to save or close it.");
    Announce(*message_, message_->text());
    return true;
}

void TLockGuard::Hide() {
    locked_ = true;
    // An open menu would still run its commands over the locked window.
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    // Modal windows from the top down: each hidden one lets the one below it become the active modal.
    hiddenWindows_.clear();
    while (QWidget* modal = QApplication::activeModalWidget()) {
        HideKeepingItOpen(*modal);
        if (modal->isVisible()) break;
        hiddenWindows_.emplace_back(modal);
    }
    for (QWidget* top : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = top->windowType();
        if (top == &window_ || !top->isVisible() || type == Qt::ToolTip || type == Qt::Popup) continue;
        HideKeepingItOpen(*top);
        hiddenWindows_.emplace_back(top);
    }
    pages_->setCurrentWidget(panel_);
    window_.menuBar()->setEnabled(false);
    window_.statusBar()->clearMessage();  // it may name what was copied
    password_->setFocus();
    // Once the hidden windows are gone from the screen, so the window manager hands the keyboard over.
    QTimer::singleShot(0, &window_, [this] {
        if (!locked_) return;
        window_.activateWindow();
        password_->setFocus();
    });
    idle_->stop();
}

void TLockGuard::Reveal() {
    locked_ = false;
    WipeField(*password_);
    message_->clear();
    pages_->setCurrentWidget(client_);
    window_.menuBar()->setEnabled(true);
    expandedIds_.clear();
    // Bottom first, so each modal dialog comes back over the one it was opened from.
    QWidget* top = nullptr;
    for (auto it = hiddenWindows_.rbegin(); it != hiddenWindows_.rend(); ++it) {
        if (!*it) continue;
        (*it)->show();
        top = *it;
    }
    hiddenWindows_.clear();
    ApplySettings();
    if (top) {
        top->raise();
        top->activateWindow();
    } else if (auto* tree = window_.findChild<QWidget*>("VST3")) {
        // The hidden password field would keep the focus, and the keys with it.
        tree->setFocus(Qt::OtherFocusReason);
    }
}

bool TLockGuard::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (IsUserInput(type) && idleMinutes_ > 0 && !locked_) idle_->start();
    if (locked_ && watched == password_ && type == QEvent::KeyPress) {
        // Alt and Meta combinations are commands, never part of the password; those that are mnemonics
        // have been taken as shortcuts before the key reaches here.
        const auto modifiers = static_cast<QKeyEvent*>(event)->modifiers();
        if (modifiers & (Qt::AltModifier | Qt::MetaModifier)) return true;
    }
    if (locked_ && type == QEvent::Shortcut) {
        // The window's commands stay out of reach while locked; only the lock panel's own keys work.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !panel_->isAncestorOf(widget)) return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace tarnwick
