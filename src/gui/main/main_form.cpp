// The main window: its controls, start-up, the two program modes, placement, help and closing.
#include "gui/main/main_form.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

#include "core/health/new_password_check.h"
#include "core/storage/program_dir.h"
#include "gui/art/artwork.h"
#include "gui/dialogs/form1.h"
#include "gui/dialogs/form2.h"
#include "gui/dialogs/form4.h"
#include "gui/dialogs/form5.h"
#include "gui/main/base_commands.h"
#include "gui/main/lock_guard.h"
#include "gui/main/record_commands.h"
#include "gui/main/tree_keys.h"
#include "gui/main/window_actions.h"
#include "gui/platform/accessible_role.h"
#include "gui/platform/accessible_secrets.h"
#include "gui/platform/busy_work.h"
#include "gui/platform/html_help.h"
#include "gui/platform/prompts.h"
#include "gui/platform/secret_clipboard.h"
#include "gui/platform/settings.h"
#include "gui/tree/edit_link.h"
#include "gui/tree/tree_model.h"
#include "gui/tree/tree_presentation.h"
#include "gui/tree/tree_search.h"
#include "gui/tree/tree_view.h"

namespace tarnwick {

namespace {

constexpr int kFormLeft = settings::Left.Default, kFormTop = settings::Top.Default,
              kFormWidth = settings::Width.Default, kFormHeight = settings::Height.Default;
constexpr int kToolbarGlyph = 26, kSideGlyph = 22;
constexpr int kFolderColumnMinimum = 160, kOtherColumnMinimum = 80;

// A placement as stored: any 32-bit values, so the arithmetic is done in 64 bits.
struct TPlacement {
    qint64 Left, Top, Width, Height;
};

// True when enough of the window's top edge lies on the area to take hold of it there.
bool TopEdgeReachable(const TPlacement& window, const QRect& area) {
    constexpr qint64 kGrip = 64;
    if (window.Top < area.top() || window.Top > area.bottom()) return false;
    const qint64 left = std::max<qint64>(window.Left, area.left());
    const qint64 right = std::min<qint64>(window.Left + window.Width, qint64(area.left()) + area.width());
    return right - left >= std::min(kGrip, window.Width);
}

// The stored placement is whatever the settings store holds: a window larger than the screen costs memory
// for nothing, one whose top edge is on no screen cannot be reached. Such parts fall back to the defaults,
// and the size is kept within the screen the window lands on.
QRect FitOnScreens(TPlacement stored, const QRect& defaults) {
    if (stored.Width <= 0 || stored.Height <= 0) {
        stored.Width = defaults.width();
        stored.Height = defaults.height();
    }
    const QList<QScreen*> screens = QGuiApplication::screens();
    const QScreen* home = nullptr;
    for (const QScreen* screen : screens) {
        if (TopEdgeReachable(stored, screen->availableGeometry())) {
            home = screen;
            break;
        }
    }
    if (!home) {
        stored.Left = defaults.left();
        stored.Top = defaults.top();
        home = QGuiApplication::primaryScreen();
    }
    if (!home) return defaults;  // no screen to measure against
    const QRect area = home->availableGeometry();
    stored.Width = std::min<qint64>(stored.Width, area.width());
    stored.Height = std::min<qint64>(stored.Height, area.height());
    if (!TopEdgeReachable(stored, area)) {  // a screen too small for the default position
        stored.Left = area.left();
        stored.Top = area.top();
    }
    return QRect(int(stored.Left), int(stored.Top), int(stored.Width), int(stored.Height));
}

QToolButton* MakeButton(QWidget* parent, const char* name, const QString& caption, const QString& hint,
                        const QIcon& icon, int glyphSize) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);  // flat
    button->setIcon(icon);
    button->setIconSize(QSize(glyphSize, glyphSize));
    button->setToolButtonStyle(caption.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon);
    button->setText(caption);
    button->setToolTip(hint);
    const QString oneLine = QString(hint).replace('\n', ' ');
    button->setStatusTip(oneLine);
    // Screen readers name a button by its caption, an icon-only one by what its hint says it does.
    button->setAccessibleName(caption.isEmpty() ? oneLine : caption);
    button->setAccessibleDescription(oneLine);
    button->setFocusPolicy(Qt::NoFocus);
    if (!caption.isEmpty()) {
        // Captions such as "Password" fit the 54-pixel buttons only in a smaller face.
        QFont font = button->font();
        font.setPointSizeF(font.pointSizeF() * 0.85);
        button->setFont(font);
        button->setStyleSheet("QToolButton { padding: 1px; }");
    }
    return button;
}

}  // namespace

TMainForm::TMainForm(const QString& programDir, TPrompts& prompts, QWidget* parent)
    : QMainWindow(parent), programDir_(QFile::encodeName(programDir).toStdString()), prompts_(prompts) {
    setObjectName("TMainForm");
    GuardSecretFields();  // before the first field is made
    setWindowTitle("Tarnwick");
    setWindowIcon(art::ProgramIcon());
    Image2 = art::ViewModePicture(1);
    Image3 = art::ViewModePicture(2);
    Image4 = art::ViewModePicture(3);

    MakeCommands();  // first: the menus and buttons are bound to them
    BuildPanels();
    actions_ = std::make_unique<TWindowActions>(*this, TCommandTargets{*this, *commands_, *records_});
    BuildToolbar();
    BuildSideBar();
    BuildTree();
    keys_ = new TTreeKeys(*this, *VST3, *actions_);
    BuildLayout();
    BuildStatusBar(programDir);
    helpFile_ = QFile::decodeName(FindHelpFile(programDir_, ExecutableDir()).c_str());
    move(kFormLeft, kFormTop);
    resize(kFormWidth, kFormHeight);
    FormCreate();

    Form4 = new TForm4(this);
    Form5 = new TForm5(prompts_, this);
    Form1 = new TForm1(this);
    Form2 = new TForm2(this);
    // Both dialogs warn of a weak password or one some record of the open base has used.
    const TPasswordWarning warning = [this](std::string_view password, const TPassNode& record) {
        return NewPasswordWarning(CheckNewPassword(tree_, password, &record));
    };
    Form1->SetPasswordWarning(warning);
    Form2->SetPasswordWarning(warning);
    lock_ = std::make_unique<TLockGuard>(*this, static_cast<TBaseHost&>(*this), *commands_, tree_, prompts_);
}

void TMainForm::MakeCommands() {
    commands_ = std::make_unique<TBaseCommands>(static_cast<TBaseHost&>(*this), prompts_, tree_, programDir_);
    records_ = std::make_unique<TRecordCommands>(static_cast<TRecordHost&>(*this), prompts_, tree_);
    Session().OnViewModeChanged([this](int mode) { ShowViewMode(mode); });
    commands_->SetSlowRunner([this](const std::function<void()>& work) {
        RunWithBusyIndicator(this, tr("Working out the key of the master password..."), work);
    });
}

void TMainForm::BuildPanels() {
    auto* central = new QWidget(this);
    central->setObjectName("ClientArea");
    setCentralWidget(central);
    auto panel = [central](const char* name, const char* accessibleName) {
        auto* frame = new QFrame(central);
        frame->setObjectName(name);
        frame->setFrameShape(QFrame::StyledPanel);
        frame->setFrameShadow(QFrame::Raised);
        SetAccessibleRole(*frame, QAccessible::ToolBar);
        frame->setAccessibleName(accessibleName);
        return frame;
    };
    Panel1 = panel("Panel1", "Toolbar");
    Panel1->setFixedHeight(60);
    Panel2 = panel("Panel2", "Side bar");
    Panel2->setFixedWidth(45);
}

void TMainForm::BuildLayout() {
    Edit2 = new QLineEdit(centralWidget());
    Edit2->setObjectName("Edit2");
    Edit2->setGeometry(0, 0, 17, 21);
    Edit2->hide();
    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    auto* treeColumn = new QVBoxLayout;
    treeColumn->setContentsMargins(0, 0, 0, 0);
    treeColumn->setSpacing(0);
    treeColumn->addWidget(search_->Bar());
    treeColumn->addWidget(VST3, 1);
    body->addLayout(treeColumn, 1);
    body->addWidget(Panel2);
    auto* layout = new QVBoxLayout(centralWidget());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addLayout(body, 1);
}

void TMainForm::BuildStatusBar(const QString& programDir) {
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setAccessibleName("Status");
    setStatusBar(StatusBar1);
    // Where the bases live, so a user knows what to back up.
    auto* dirLabel =
        new QLabel(tr("Bases in %1").arg(QDir::toNativeSeparators(QDir(programDir).absolutePath())));
    dirLabel->setObjectName("ProgramDirLabel");
    StatusBar1->addPermanentWidget(dirLabel);
    FormatLabel = new QLabel(StatusBar1);
    FormatLabel->setObjectName("FormatLabel");
    StatusBar1->addPermanentWidget(FormatLabel);
}

TMainForm::~TMainForm() {
    lock_.reset();           // its panel and filter go before the controls it hides
    SaveSettings();          // the placement, for the next start
    CancelOpenEdit();        // an open edit must not store into a tree that is going away
    commands_->LeaveBase();  // also when the program ends without closing the base
    ClearCopiedSecrets();    // nothing copied is left on the clipboard when the program ends
    // The view and the model go before the tree they show.
    delete VST3;
    VST3 = nullptr;
    delete model_;
    model_ = nullptr;
}

void TMainForm::BuildToolbar() {
    using art::TGlyph;
    // Each button is shown in the modes given, as the menu items are offered.
    auto button = [this](const char* name, const QString& caption, const QString& hint, TGlyph glyph,
                         int left, unsigned shownIn) {
        QToolButton* b =
            MakeButton(Panel1, name, caption, hint, art::Glyph(glyph, kToolbarGlyph), kToolbarGlyph);
        b->setGeometry(left, 4, 54, 53);
        if (shownIn) actions_->Govern(*b, 0, shownIn);
        return b;
    };
    SpeedButton1 = button("SpeedButton1", "Save", "Save and Crypt", TGlyph::SaveBase, 4, kBaseOpen);
    SpeedButton11 = button("SpeedButton11", "Open", "Open Password Base", TGlyph::OpenBase, 4, kCatalogue);
    SpeedButton2 = button("SpeedButton2", "Close", "Close Password Base", TGlyph::CloseBase, 59, kBaseOpen);
    SpeedButton3 =
        button("SpeedButton3", "Password", "Set Crypt Password", TGlyph::MasterPassword, 114, kBaseOpen);
    SpeedButton4 = button("SpeedButton4", "Buckup", "Make Backup", TGlyph::Backup, 169, 0);

    Bevel1 = new QFrame(Panel1);
    Bevel1->setObjectName("Bevel1");
    Bevel1->setFrameShape(QFrame::VLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(234, 6, 4, 49);
    SetAccessibleRole(*Bevel1, QAccessible::Separator);  // a line, not a frame without a name
    actions_->Govern(*Bevel1, 0, kBaseOpen);

    RxSpeedButton1 = MakeButton(Panel1, "RxSpeedButton1", "View Mode", "Set View Mode", QIcon(Image3), 48);
    RxSpeedButton1->setIconSize(QSize(48, 32));
    RxSpeedButton1->setGeometry(246, 4, 65, 53);
    actions_->Govern(*RxSpeedButton1, 0, kBaseOpen);

    connect(SpeedButton1, &QToolButton::clicked, this, &TMainForm::SpeedButton1Click);
    connect(SpeedButton11, &QToolButton::clicked, this, &TMainForm::SpeedButton11Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TMainForm::SpeedButton2Click);
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { commands_->ChangeSuperPassword(); });
    connect(SpeedButton4, &QToolButton::clicked, this, [this] { commands_->MakeBackUp(); });
    // The drop-down opens to the right of the button.
    connect(RxSpeedButton1, &QToolButton::clicked, this, [this] {
        actions_->ViewModeMenu().popup(RxSpeedButton1->mapToGlobal(QPoint(RxSpeedButton1->width(), 0)));
    });
}

void TMainForm::BuildSideBar() {
    using art::TGlyph;
    auto button = [this](const char* name, const QString& hint, TGlyph glyph, int top, unsigned shownIn,
                         auto command) {
        QToolButton* b = MakeButton(Panel2, name, QString(), hint, art::Glyph(glyph, kSideGlyph), kSideGlyph);
        b->setGeometry(7, top, 32, 32);
        actions_->Govern(*b, 0, shownIn);
        connect(b, &QToolButton::clicked, this, command);
        return b;
    };
    TBaseCommands& bases = *commands_;
    TRecordCommands& records = *records_;
    SpeedButton5 = button("SpeedButton5", "Create Sub-folder", TGlyph::NewFolder, 5, kBaseOpen,
                          [&records] { records.CreateNewFolder(); });
    SpeedButton12 = button("SpeedButton12", "Create Password Base", TGlyph::CreateBase, 5, kCatalogue,
                           [&bases] { bases.CreateNewBase(); });
    SpeedButton6 = button("SpeedButton6", "New Password Record", TGlyph::NewRecord, 37, kBaseOpen,
                          [&records] { records.CreateNewPassword(); });
    SpeedButton13 = button("SpeedButton13", "Rename Base", TGlyph::RenameBase, 37, kCatalogue,
                           [&bases] { bases.EditBase(); });
    SpeedButton8 = button("SpeedButton8", "Edit", TGlyph::EditRecord, 69, kBaseOpen,
                          [&records] { records.DoEditPassword(); });
    SpeedButton9 = button("SpeedButton9", "Change Password and\nstore to history old one",
                          TGlyph::ChangePassword, 103, kBaseOpen, [&records] { records.ChangePasswords(); });
    SpeedButton10 = button("SpeedButton10", "View the History", TGlyph::History, 137, kBaseOpen,
                           [&records] { records.ViewHistory(); });
    SpeedButton7 = button("SpeedButton7", "Delete", TGlyph::Delete, 171, kBaseOpen,
                          [&records] { records.DeleteFolderPassword(); });
}

void TMainForm::BuildTree() {
    VST3 = new TVirtualTree(centralWidget());
    VST3->setObjectName("VST3");
    VST3->setMinimumSize(400, 220);
    model_ = new TTreeModel(tree_, this);
    VST3->SetTreeModel(model_);
    QHeaderView* header = VST3->header();
    header->setMinimumSectionSize(kOtherColumnMinimum);
    header->resizeSection(0, 220);
    header->resizeSection(1, 113);
    header->resizeSection(2, 144);
    connect(header, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (section == 0 && size < kFolderColumnMinimum && !VST3->header()->isSectionHidden(0))
            VST3->header()->resizeSection(0, kFolderColumnMinimum);
    });
    VST3->SetCollapseCheck([this](const QModelIndex& index) {
        const TNode* node = VST3->NodeAt(index);
        return !node || VST3Collapsing(node->Record, true);
    });
    search_ = new TTreeSearch(*VST3, *model_, centralWidget(), [this] { EndOpenEdit(); });
    actions_->Govern(*search_->Bar(), 0, kBaseOpen);
    VST3->OnCurrentChanged([this] { ShowFormat(); });
    auto follow = [this](const QModelIndex& index) {
        if (search_->Filtering()) return;  // the filter's expansion is not the base's
        if (TNode* node = VST3->NodeAt(index)) node->Expanded = VST3->isExpanded(index);
    };
    connect(VST3, &QTreeView::expanded, this, follow);
    connect(VST3, &QTreeView::collapsed, this, follow);
    connect(VST3, &QTreeView::doubleClicked, this, [this] { VST3DblClick(); });
    connect(VST3, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { actions_->ContextMenu().popup(VST3->viewport()->mapToGlobal(pos)); });
    VST3->Delegate()->SetEditorFactory(
        [this](QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) {
            return VST3CreateEditor(parent, index);
        });
    // Clearing or refilling the tree cancels an open edit before its node goes.
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, &TMainForm::CancelOpenEdit);
    VST3->SetDragHandlers({
        [this](const QModelIndex& index) { return VST3DragAllowed(VST3->NodeAt(index)); },
        [this] { EndOpenEdit(); },
        [this](const QModelIndex& target) { return VST3DragOver(VST3->NodeAt(target)); },
        [this](QObject* source, const QMimeData* mime, const QModelIndex& target, Qt::DropAction effect) {
            return VST3DragDrop(source, mime, VST3->NodeAt(target), effect);
        },
    });
}

void TMainForm::FormCreate() {
    LoadSettings();
    FolderColumnWidth = VST3->header()->sectionSize(0);
    SetProgMode(0);
    ShowBases();
    ShowModeGlyph();
    ShowViewMode(Session().ViewMode());  // the start-up mode, not a change of anything to save
    ShadeTree();
}

void TMainForm::ShadeTree() {
    // From the application's palette: the tree's own holds the shade set last time.
    QPalette palette = VST3->palette();
    const QColor window = QApplication::palette(VST3).color(QPalette::Active, QPalette::Base);
    const QColor shaded(ShadeChannel(window.red()), ShadeChannel(window.green()),
                        ShadeChannel(window.blue()));
    palette.setColor(QPalette::Base, shaded);
    VST3->setPalette(palette);
    VST3->SetGridColour(window);
}

void TMainForm::FocusTreeAfterModeChange() {
    // Once the command that switched has refilled the tree and chosen the focused node, the keyboard
    // focus is on the tree and a screen reader hears of the cell, not of one the refill destroyed.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!VST3 || QApplication::activeModalWidget() || !VST3->isVisible()) return;
            QWidget* focused = QApplication::focusWidget();
            if (!focused || !focused->isVisible() || focused->window() != this)
                VST3->setFocus(Qt::OtherFocusReason);  // its focus-in tells of the cell
            else if (focused == VST3)
                VST3->AnnounceFocus();
        },
        Qt::QueuedConnection);
}

void TMainForm::SetProgMode(int mode) {
    if (mode != 0 && mode != 1) return;
    ProgMode = mode;
    const bool open = mode == 1;
    TWindowState state = WindowState();
    state.ProgMode = mode;
    actions_->Apply(state);
    SpeedButton4->move(open ? 169 : 59, SpeedButton4->y());
    model_->SetProgMode(mode);
    VST3->setAccessibleName(open ? "Password Base" : "Password Bases");  // what a screen reader calls it

    QHeaderView* header = VST3->header();
    auto autoSizeColumn = [header](int column) {
        for (int i = 0; i < header->count(); ++i)
            header->setSectionResizeMode(i, i == column ? QHeaderView::Stretch : QHeaderView::Interactive);
    };
    auto fontSize = [this](int points) {
        QFont font = VST3->font();
        font.setPointSize(points);
        VST3->setFont(font);
    };
    if (mode == 0) {
        fontSize(10);
        VST3->Delegate()->SetRowHeight(23);
        FolderColumnWidth = header->sectionSize(0);
        autoSizeColumn(0);
        VST3->Delegate()->SetMargin(24);
        VST3->setDragEnabled(false);  // drag mode manual
        header->hideSection(1);
        header->hideSection(2);
        model_->SetColumnTitle(0, "Password Bases");
    } else {
        autoSizeColumn(2);
        VST3->setDragEnabled(true);  // drag mode automatic
        header->showSection(1);
        header->showSection(2);
        header->resizeSection(0, FolderColumnWidth);
        model_->SetColumnTitle(0, "Folders");
        VST3->Delegate()->SetRowHeight(19);
        VST3->Delegate()->SetMargin(0);
        fontSize(8);
    }
    RepaintTree();
    FocusTreeAfterModeChange();
}

void TMainForm::LoadSettings() {
    const TSettings stored;
    if (stored.Empty()) return;  // a first start keeps the defaults as they are
    const TPlacement placement{stored.Read(settings::Left), stored.Read(settings::Top),
                               stored.Read(settings::Width), stored.Read(settings::Height)};
    const QRect placed = FitOnScreens(placement, QRect(kFormLeft, kFormTop, kFormWidth, kFormHeight));
    move(placed.topLeft());
    resize(placed.size());
}

void TMainForm::SaveSettings() {
    TSettings stored;
    stored.Write(settings::Left, x());
    stored.Write(settings::Top, y());
    stored.Write(settings::Width, width());
    stored.Write(settings::Height, height());
    stored.Sync();
}

void TMainForm::HelpTopics1Click() {
    HtmlHelpA(this, helpFile_ + "::/2.html", HH_DISPLAY_TOPIC, 0);
}

void TMainForm::About1Click() {
    HtmlHelpA(this, helpFile_ + "::/1.html", HH_DISPLAY_TOPIC, 0);
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (lock_->RefusesClose()) {
        event->ignore();
        return;
    }
    if (ProgMode == 1) CloseBase();
    if (ProgMode == 1) {
        event->ignore();
        return;
    }
    if (auto* help = findChild<THelpWindow*>("HelpWindow", Qt::FindDirectChildrenOnly)) help->close();
    event->accept();
}

void TMainForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Not while locked or editing a cell: the question would cover the lock, or drop the typed text.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !IsLocked() && !IsEditing())
        if (commands_) commands_->OfferReload();
    const bool newPalette =
        event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange;
    if (newPalette && VST3) ShadeTree();
}

void TMainForm::Exit1Click() {
    close();
}

void TMainForm::Lock1Click() {
    lock_->Lock();
}

void TMainForm::Settings1Click() {
    lock_->EditSettings();
}

bool TMainForm::IsLocked() const {
    return lock_->IsLocked();
}

void TMainForm::Open1Click() {
    TNode* node = FocusedNode();
    if (node && node->Record.Kind == nkFolder) VST3->expand(VST3->IndexOfNode(node));
}

void TMainForm::Close1Click() {
    TNode* node = FocusedNode();
    if (node && node->Record.Kind == nkFolder) VST3->collapse(VST3->IndexOfNode(node));
}

void TMainForm::Edit1Click() {
    if (ProgMode == 0)
        EditBase();  // as SpeedButton13
    else if (ProgMode == 1)
        DoEditPassword();  // as SpeedButton8
}

}  // namespace tarnwick
