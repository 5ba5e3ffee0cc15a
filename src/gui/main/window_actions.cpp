#include "gui/main/window_actions.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QWidget>
#include <iterator>

#include "core/model/pass_node.h"
#include "gui/art/artwork.h"
#include "gui/dialogs/health_dialog.h"
#include "gui/main/main_form.h"
#include "gui/tree/tree_model.h"
#include "gui/tree/tree_presentation.h"

namespace tarnwick {

namespace {

// Program modes as bits: a rule lists the modes a target is enabled or shown in.
constexpr unsigned kCatalogue = 1u << 0, kBaseOpen = 1u << 1;

struct TRule {
    const char* Name;
    unsigned Enabled;  // 0: not governed
    unsigned Visible;  // 0: not governed
};

constexpr TRule kRules[] = {
    // The Base menu.
    {"Create1", 0, kCatalogue},
    {"Open2", 0, kCatalogue},
    {"Save1", kBaseOpen, 0},
    {"Close2", kBaseOpen, 0},
    {"Delete2", kCatalogue, 0},
    {"ChangePassword2", kBaseOpen, 0},
    {"PasswordHealth1", kBaseOpen, 0},
    {"LoadBackUp1", kCatalogue, 0},
    {"Import1", kBaseOpen, 0},
    {"Export1", kBaseOpen, 0},
    {"Lock1", kBaseOpen, 0},
    // The Edit menu.
    {"Cut2", kBaseOpen, 0},
    {"Copy2", kBaseOpen, 0},
    {"Paste2", kBaseOpen, 0},
    {"Delete1", kBaseOpen, 0},
    {"CreateFolder1", kBaseOpen, 0},
    {"CreatePassword2", kBaseOpen, 0},
    {"Change1", kBaseOpen, 0},
    {"ViewHistory2", kBaseOpen, 0},
    {"CopyUserName1", kBaseOpen, 0},
    {"CopyPassword1", kBaseOpen, 0},
    {"Find1", kBaseOpen, 0},
    // The Options menu.
    {"ViewMode1Action", kBaseOpen, 0},
    // The toolbar.
    {"SpeedButton11", 0, kCatalogue},
    {"SpeedButton1", 0, kBaseOpen},
    {"SpeedButton2", 0, kBaseOpen},
    {"SpeedButton3", 0, kBaseOpen},
    {"RxSpeedButton1", 0, kBaseOpen},
    {"Bevel1", 0, kBaseOpen},
    // The side bar.
    {"SpeedButton12", 0, kCatalogue},
    {"SpeedButton13", 0, kCatalogue},
    {"SpeedButton5", 0, kBaseOpen},
    {"SpeedButton6", 0, kBaseOpen},
    {"SpeedButton7", 0, kBaseOpen},
    {"SpeedButton8", 0, kBaseOpen},
    {"SpeedButton9", 0, kBaseOpen},
    {"SpeedButton10", 0, kBaseOpen},
    // The search above the tree.
    {"SearchBar", 0, kBaseOpen},
};

void SetOffered(QObject& target, bool enabled, bool visible, const TRule& rule) {
    if (auto* action = qobject_cast<QAction*>(&target)) {
        if (rule.Enabled) action->setEnabled(enabled);
        if (rule.Visible) action->setVisible(visible);
    } else if (auto* widget = qobject_cast<QWidget*>(&target)) {
        if (rule.Enabled) widget->setEnabled(enabled);
        if (rule.Visible) widget->setVisible(visible);
    }
}

// Window-modal and not blocking, so the window repaints while the report is computed.
void ShowPasswordHealth(TMainForm& form) {
    auto* dialog = new TPasswordHealthDialog(
        form.Tree(), *form.Model(),
        [&form](TNode* node) {
            form.FocusNode(node);
            if (QWidget* tree = form.findChild<QWidget*>("VST3")) tree->setFocus();
        },
        form.Prompts(), &form);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    dialog->Analyze();
}

bool NameIs(const QObject& object, std::string_view name) {
    return object.objectName() == QLatin1String(name.data(), static_cast<qsizetype>(name.size()));
}

class TMenuIconStyle : public QProxyStyle {
public:
    explicit TMenuIconStyle(int size) : size_(size) {}
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_SmallIconSize) return size_;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    int size_;
};

}  // namespace

TWindowActions::TWindowActions(TMainForm& form) : window_(form) {
    BuildMenus(form);
    BuildPopupMenus(form);
}

void TWindowActions::BuildMenus(TMainForm& form) {
    using art::TGlyph;
    QMenuBar* RxMainMenu1 = form.menuBar();
    RxMainMenu1->setObjectName("RxMainMenu1");
    auto menu = [RxMainMenu1](const char* name, const QString& title) {
        QMenu* m = RxMainMenu1->addMenu(title);
        m->setObjectName(name);
        m->menuAction()->setObjectName(QString(name) + "Action");
        return m;
    };
    auto item = [&form](QMenu* m, const char* name, const QString& caption, void (TMainForm::*slot)(),
                        const QIcon& icon = QIcon()) {
        QAction* a = m->addAction(icon, caption);
        a->setObjectName(name);
        QObject::connect(a, &QAction::triggered, &form, slot);
        return a;
    };
    auto glyph = [](TGlyph g) { return art::Glyph(g, 16); };
    auto picture = [](int index) { return QIcon(art::TreeImage(index)); };

    QMenu* File1 = menu("File1", "&Base");
    item(File1, "Create1", "C&reate", &TMainForm::CreateNewBase, glyph(TGlyph::CreateBase));
    item(File1, "Open2", "&Open", &TMainForm::VST3DblClick, glyph(TGlyph::OpenBase));
    QAction* Save1 = item(File1, "Save1", "&Save", &TMainForm::SpeedButton1Click, glyph(TGlyph::SaveBase));
    Save1->setShortcut(QKeySequence::Save);
    item(File1, "Close2", "&Close", &TMainForm::SpeedButton2Click, glyph(TGlyph::CloseBase));
    item(File1, "Delete2", "&Delete", &TMainForm::DeletePasswordBase, picture(tiDelete));
    File1->addSeparator();
    item(File1, "ChangePassword2", "Set Crypt &Password", &TMainForm::ChangeSuperPassword,
         glyph(TGlyph::MasterPassword));
    QAction* health = File1->addAction("Password &Health...");
    health->setObjectName("PasswordHealth1");
    QObject::connect(health, &QAction::triggered, &form, [&form] { ShowPasswordHealth(form); });
    File1->addSeparator();
    item(File1, "MakeBackUp1", "Make &BackUp", &TMainForm::MakeBackUp, glyph(TGlyph::Backup));
    item(File1, "LoadBackUp1", "&Load BackUp", &TMainForm::LoadBackUp, picture(tiRefresh));
    File1->addSeparator();
    item(File1, "Import1", "&Import...", &TMainForm::ImportRecords);
    item(File1, "Export1", "E&xport...", &TMainForm::ExportRecords);
    File1->addSeparator();
    item(File1, "Exit1", "&Exit", &TMainForm::Exit1Click);
    File1->addSeparator();
    item(File1, "Lock1", "Loc&k", &TMainForm::Lock1Click)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));

    QMenu* User1 = menu("User1", "&Edit");
    item(User1, "Edit1", "&Edit", &TMainForm::Edit1Click, glyph(TGlyph::EditRecord));
    User1->addSeparator();
    item(User1, "Cut2", "C&ut", &TMainForm::Cut1Click, picture(tiScissors));
    item(User1, "Copy2", "&Copy", &TMainForm::Copy1Click, picture(tiCopy));
    item(User1, "Paste2", "&Paste", &TMainForm::Paste1Click, picture(tiPaste));
    item(User1, "Delete1", "&Delete", &TMainForm::DeleteFolderPassword, picture(tiDelete));
    User1->addSeparator();
    item(User1, "CreateFolder1", "Create &Folder", &TMainForm::CreateNewFolder, glyph(TGlyph::NewFolder));
    item(User1, "CreatePassword2", "Create Pass&word", &TMainForm::CreateNewPassword,
         glyph(TGlyph::NewRecord));
    User1->addSeparator();
    item(User1, "Change1", "C&hange", &TMainForm::ChangePasswords, glyph(TGlyph::ChangePassword));
    item(User1, "ViewHistory2", "&View History", &TMainForm::ViewHistory, glyph(TGlyph::History));
    User1->addSeparator();
    item(User1, "Find1", "F&ind...", &TMainForm::Find1Click)->setShortcut(QKeySequence::Find);

    QMenu* Options1 = menu("Options1", "&Options");
    QMenu* ViewMode1 = Options1->addMenu("View Mode");
    ViewMode1->setObjectName("ViewMode1");
    ViewMode1->menuAction()->setObjectName("ViewMode1Action");
    HideAllPasswords1 =
        item(ViewMode1, "HideAllPasswords1", "&Hide All Passwords", &TMainForm::SecretMode1Click);
    ShowPasswordonlyinEditBox1 =
        item(ViewMode1, "ShowPasswordonlyinEditBox1", "Display only the password being edited",
             &TMainForm::Semisecretmode1Click);
    ShowAllPasswords1 =
        item(ViewMode1, "ShowAllPasswords1", "Show All Passwords", &TMainForm::NonsecretMode1Click);
    QActionGroup* menuGroup = new QActionGroup(&form);
    for (QAction* a : {HideAllPasswords1, ShowPasswordonlyinEditBox1, ShowAllPasswords1}) {
        a->setCheckable(true);
        menuGroup->addAction(a);
    }
    Options1->addSeparator();
    item(Options1, "Settings1", "&Settings...", &TMainForm::Settings1Click);

    QMenu* Help1 = menu("Help1", "&Help");
    QAction* HelpTopics1 = item(Help1, "HelpTopics1", "&Help Topics", &TMainForm::HelpTopics1Click);
    HelpTopics1->setShortcut(QKeySequence::HelpContents);
    Help1->addSeparator();
    item(Help1, "About1", "&About", &TMainForm::About1Click);
}

void TWindowActions::BuildPopupMenus(TMainForm& form) {
    RxPopupMenu2 = new QMenu(&form);
    RxPopupMenu2->setObjectName("RxPopupMenu2");
    auto viewItem = [this, &form](const char* name, const QString& caption, int picture,
                                  void (TMainForm::*slot)()) {
        QAction* a = RxPopupMenu2->addAction(QIcon(art::ViewModePicture(picture)), caption);
        a->setObjectName(name);
        a->setCheckable(true);
        QObject::connect(a, &QAction::triggered, &form, slot);
        return a;
    };
    SecretMode1 = viewItem("SecretMode1", "Hide All Passwords", 1, &TMainForm::SecretMode1Click);
    RxPopupMenu2->addSeparator()->setObjectName("N3");
    Semisecretmode1 = viewItem("Semisecretmode1", "Display only the password being edited", 2,
                               &TMainForm::Semisecretmode1Click);
    RxPopupMenu2->addSeparator()->setObjectName("N4");
    NonsecretMode1 = viewItem("NonsecretMode1", "Show All Passwords", 3, &TMainForm::NonsecretMode1Click);
    // The view-mode pictures are shown at their own size beside the items.
    auto* style = new TMenuIconStyle(48);
    style->setParent(RxPopupMenu2);
    RxPopupMenu2->setStyle(style);
    QActionGroup* dropDownGroup = new QActionGroup(&form);
    for (QAction* a : {SecretMode1, Semisecretmode1, NonsecretMode1}) dropDownGroup->addAction(a);

    RxPopupMenu3 = new QMenu(&form);
    RxPopupMenu3->setObjectName("RxPopupMenu3");
    auto item = [this, &form](const char* name, const QString& caption, int picture,
                              void (TMainForm::*slot)()) {
        QAction* a = RxPopupMenu3->addAction(caption);
        a->setObjectName(name);
        if (picture >= 0) a->setIcon(QIcon(art::TreeImage(picture)));
        QObject::connect(a, &QAction::triggered, &form, slot);
        return a;
    };
    auto separator = [this](const char* name) {
        QAction* a = RxPopupMenu3->addSeparator();
        a->setObjectName(name);
        return a;
    };
    QAction* Open1 = item("Open1", "&Open", tiFolderOpen, &TMainForm::Open1Click);
    QAction* Close1 = item("Close1", "&Close", tiFolderClosed, &TMainForm::Close1Click);
    QAction* N5 = separator("N5");
    QAction* Createnewfolder1 =
        item("Createnewfolder1", "Create &Subfolder", -1, &TMainForm::CreateNewFolder);
    item("Createpassword1", "Create &Password", -1, &TMainForm::CreateNewPassword);
    QAction* Editfolder1 = item("Editfolder1", "&Rename", -1, &TMainForm::EditFolder);
    QAction* Deletefolder1 =
        item("Deletefolder1", "&Delete Folder", tiDelete, &TMainForm::DeleteFolderPassword);
    item("PasswordOptions1", "&Edit Password", -1, &TMainForm::DoEditPassword);
    separator("N6");
    item("CreatePasswordRecord1", "Create &Password", tiPageKey, &TMainForm::CreateNewPassword);
    item("DeletePasswordRecord1", "&Delete Password", tiDelete, &TMainForm::DeleteFolderPassword);
    separator("N1");
    item("ChangePassword1", "&Change Password", -1, &TMainForm::ChangePasswords);
    item("ViewHistory1", "View &History", -1, &TMainForm::ViewHistory);
    separator("N2");
    item("Cut1", "C&ut", tiScissors, &TMainForm::Cut1Click);
    item("Copy1", "Cop&y", tiCopy, &TMainForm::Copy1Click);
    item("Paste1", "P&aste", tiPaste, &TMainForm::Paste1Click);
    QAction* Open3 = item("Open3", "&Open", tiFolderOpen, &TMainForm::OpenBase);
    QAction* N15 = separator("N15");
    QAction* Create2 = item("Create2", "&Create", -1, &TMainForm::CreateNewBase);
    QAction* Edit3 = item("Edit3", "&Rename", -1, &TMainForm::EditBase);
    QAction* Delete3 = item("Delete3", "&Delete", tiDelete, &TMainForm::DeletePasswordBase);
    QAction* BackUp1 = item("BackUp1", "&BackUp", -1, &TMainForm::MakeBackUp);
    item("Save2", "&Save", -1, &TMainForm::SpeedButton1Click);
    separator("N14");
    item("SetMainPassword1", "Set Main &Password", -1, &TMainForm::ChangeSuperPassword);
    item("BackUp2", "&BackUp", -1, &TMainForm::MakeBackUp);
    item("Close3", "&Close Base", -1, &TMainForm::SpeedButton2Click);
    // As the form leaves it: items 1 to 4, 6, 7 and 19 to 24 hidden, Open1 the default.
    for (QAction* a : {Open1, Close1, N5, Createnewfolder1, Editfolder1, Deletefolder1, Open3, N15, Create2,
                       Edit3, Delete3, BackUp1})
        a->setVisible(false);
    RxPopupMenu3->setDefaultAction(Open1);
    RxPopupMenu3->setSeparatorsCollapsible(false);
    QObject::connect(RxPopupMenu3, &QMenu::aboutToShow, &form, &TMainForm::RxPopupMenu3Popup);
}

void TWindowActions::CheckViewMode(int mode) const {
    if (mode < 1 || mode > 3) return;
    QAction* dropDown[] = {SecretMode1, Semisecretmode1, NonsecretMode1};
    QAction* mainMenu[] = {HideAllPasswords1, ShowPasswordonlyinEditBox1, ShowAllPasswords1};
    dropDown[mode - 1]->setChecked(true);
    mainMenu[mode - 1]->setChecked(true);
}

void TWindowActions::Govern() {
    governed_.reserve(std::size(kRules));
    for (const TRule& rule : kRules) {
        QObject* target = window_.findChild<QAction*>(rule.Name);
        if (!target) target = window_.findChild<QWidget*>(rule.Name);
        if (!target) qFatal("no control named %s to offer", rule.Name);  // a renamed control, found by tests
        governed_.emplace_back(target);
    }
}

void TWindowActions::Apply(const TWindowState& state) {
    if (governed_.empty()) Govern();  // the window's controls exist by the first mode it shows
    const unsigned mode = state.ProgMode == 1 ? kBaseOpen : kCatalogue;
    for (std::size_t i = 0; i < governed_.size(); ++i) {
        const TRule& rule = kRules[i];
        if (QObject* target = governed_[i])
            SetOffered(*target, (rule.Enabled & mode) != 0, (rule.Visible & mode) != 0, rule);
    }
}

void TWindowActions::ApplyPopup(QMenu& popup, const TWindowState& state) {
    const auto items = RxPopupMenu3Items(state.Focused, state.FocusedExpanded, state.Editing, state.ProgMode);
    if (!items) return;
    const QList<QAction*> actions = popup.actions();
    for (QAction* action : actions) action->setVisible(false);
    for (std::string_view name : items->Shown)
        for (QAction* action : actions)
            if (NameIs(*action, name)) action->setVisible(true);
    if (!items->Default.empty())
        for (QAction* action : actions)
            if (NameIs(*action, items->Default)) popup.setDefaultAction(action);
}

}  // namespace tarnwick
