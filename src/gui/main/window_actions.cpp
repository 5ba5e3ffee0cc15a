#include "gui/main/window_actions.h"

#include <QAction>
#include <QMenu>
#include <QWidget>
#include <iterator>

#include "core/model/pass_node.h"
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
    {"LoadBackUp1", kCatalogue, 0},
    // The Edit menu.
    {"Cut2", kBaseOpen, 0},
    {"Copy2", kBaseOpen, 0},
    {"Paste2", kBaseOpen, 0},
    {"Delete1", kBaseOpen, 0},
    {"CreateFolder1", kBaseOpen, 0},
    {"CreatePassword2", kBaseOpen, 0},
    {"Change1", kBaseOpen, 0},
    {"ViewHistory2", kBaseOpen, 0},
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

bool NameIs(const QObject& object, std::string_view name) {
    return object.objectName() == QLatin1String(name.data(), static_cast<qsizetype>(name.size()));
}

}  // namespace

TWindowActions::TWindowActions(QWidget& window) {
    governed_.reserve(std::size(kRules));
    for (const TRule& rule : kRules) {
        QObject* target = window.findChild<QAction*>(rule.Name);
        if (!target) target = window.findChild<QWidget*>(rule.Name);
        if (!target) qFatal("no control named %s to offer", rule.Name);  // a renamed control, found by tests
        governed_.emplace_back(target);
    }
}

void TWindowActions::Apply(const TWindowState& state) const {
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
