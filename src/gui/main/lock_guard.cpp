#include "gui/main/lock_guard.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <string_view>

#include "core/model/node_tree.h"
#include "gui/dialogs/settings_dialog.h"
#include "gui/dialogs/shown_text.h"
#include "gui/main/base_commands.h"
#include "gui/main/base_host.h"
#include "gui/platform/colour_scheme.h"
#include "gui/platform/prompts.h"
#include "gui/platform/screen_lock_watch.h"
#include "gui/platform/secret_clipboard.h"
#include "gui/platform/settings.h"
#include "gui/platform/text.h"
#include "gui/platform/widget_text.h"

namespace tarnwick {

namespace {

// Takes as long whatever byte differs, so the time taken says nothing about the password.
bool SameSecret(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference = static_cast<unsigned char>(difference | (a[i] ^ b[i]));
    return difference == 0;
}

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

    QWidget* central = window.centralWidget();
    panel_ = new QWidget(central);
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

    // The prompt keeps a form's width in the middle of however large a window.
    auto* box = new QWidget(panel_);
    box->setMaximumWidth(380);
    auto* row = new QHBoxLayout;
    row->addWidget(prompt);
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
    auto* layout = new QVBoxLayout(panel_);
    layout->addStretch(1);
    layout->addWidget(box, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    QWidget::setTabOrder(password_, unlock_);
    QWidget::setTabOrder(unlock_, closeBase_);
    static_cast<QBoxLayout*>(central->layout())->addWidget(panel_, 1);
    panel_->hide();

    connect(unlock_, &QPushButton::clicked, this, &TLockGuard::Unlock);
    connect(password_, &QLineEdit::returnPressed, this, &TLockGuard::Unlock);
    connect(closeBase_, &QPushButton::clicked, this, [this] {
        if (!closed_) return;  // a base with changes is never left without its password
        Reveal();
    });

    qApp->installEventFilter(this);
    ApplySettings();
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
        pending_ = false;
        ApplySettings();  // keeps the idle timer watching
        return;
    }
    if (QApplication::activeModalWidget()) {
        pending_ = true;
        return;
    }
    pending_ = false;
    host_.EndOpenEdit();  // a value typed into a cell is a change like any other, and is kept
    Hide();
    ClearCopiedSecrets();
    TOpenBase& base = commands_.Base();
    file_ = base.File();
    title_->setText(QString("The password base \"%1\" is locked.").arg(ToQ(base.Name())));
    closed_ = !base.Modified();
    closeBase_->setVisible(closed_);
    message_->clear();
    if (closed_) {
        expandedIds_.clear();
        for (TNode* node = tree_.GetFirst(); node; node = tree_.GetNext(node))
            if (node->Expanded) expandedIds_.insert(node->Record.ID);
        const TNode* focused = host_.FocusedNode();
        focusedId_ = focused ? focused->Record.ID : -1;
        commands_.LeaveBase();
        host_.SwitchProgramMode(0);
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
    } else if (!SameSecret(typed.View(), commands_.Base().Password())) {
        prompts_.ShowError(host_.DialogParent(), kWrongPassword);
        return;
    }
    Reveal();
}

bool TLockGuard::RefusesClose() {
    if (!locked_ || closed_) return false;
    message_->setText("The base has unsaved changes: unlock it to save or close it.");
    return true;
}

void TLockGuard::Hide() {
    locked_ = true;
    // An open menu would still run its commands over the locked window.
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    hidden_.clear();
    for (QWidget* child : window_.centralWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child == panel_ || child->isHidden()) continue;
        hidden_.emplace_back(child);
        child->hide();
    }
    window_.menuBar()->setEnabled(false);
    window_.statusBar()->clearMessage();  // it may name what was copied
    panel_->show();
    password_->setFocus();
    idle_->stop();
}

void TLockGuard::Reveal() {
    locked_ = false;
    WipeField(*password_);
    message_->clear();
    panel_->hide();
    for (const QPointer<QWidget>& widget : hidden_)
        if (widget) widget->show();
    hidden_.clear();
    window_.menuBar()->setEnabled(true);
    expandedIds_.clear();
    ApplySettings();
}

bool TLockGuard::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (IsUserInput(type) && idleMinutes_ > 0 && !locked_ && !pending_) idle_->start();
    if (locked_ && type == QEvent::Shortcut) {
        // The window's commands stay out of reach while locked; only the lock panel's own keys work.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !panel_->isAncestorOf(widget)) return true;
    }
    if (pending_ && type == QEvent::WindowUnblocked && watched == &window_)
        QMetaObject::invokeMethod(this, &TLockGuard::Lock, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

}  // namespace tarnwick
