#include "gui/tree/tree_search.h"

#include <QAction>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <cmath>

#include "gui/platform/announcement.h"
#include "gui/tree/cell_contrast.h"
#include "gui/tree/tree_model.h"
#include "gui/tree/tree_view.h"

namespace tarnwick {

bool TSearchProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    if (!shown_) return true;
    return shown_->count(TTreeModel::NodeAt(sourceModel()->index(sourceRow, 0, sourceParent))) != 0;
}

TTreeSearch::TTreeSearch(TVirtualTree& view, TTreeModel& model, QWidget* barParent,
                         std::function<void()> beforeChange)
    : QObject(barParent), view_(view), model_(model), beforeChange_(std::move(beforeChange)) {
    bar_ = new QWidget(barParent);
    bar_->setObjectName("SearchBar");
    edit_ = new QLineEdit(bar_);
    edit_->setObjectName("SearchEdit");
    edit_->setPlaceholderText(tr("Find"));
    edit_->setClearButtonEnabled(true);
    // Qt's clear button is otherwise read without a name.
    if (QAction* clear = edit_->findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction"))) {
        clear->setText(tr("Clear"));
        clear->setToolTip(tr("Clear the filter"));
    }
    edit_->setToolTip(tr("Show only the records whose caption, user name or description holds this text"));
    edit_->setAccessibleName(tr("Find"));
    // Ctrl+F or a click reaches it; Tab keeps going round the tree's cells and never stops here.
    edit_->setFocusPolicy(Qt::ClickFocus);
    edit_->installEventFilter(this);
    KeepPlaceholderReadable();
    count_ = new QLabel(bar_);
    count_->setObjectName("SearchCount");
    auto* layout = new QHBoxLayout(bar_);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(edit_, 1);
    layout->addWidget(count_);

    proxy_ = std::make_unique<TSearchProxy>();
    proxy_->SetShown(&result_.Shown);
    proxy_->setSourceModel(&model_);
    connect(edit_, &QLineEdit::textChanged, this, &TTreeSearch::Filter);
    // The tree is rebuilt (a base closed or opened): the filter goes with the tree it was made for.
    connect(&model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        if (!filtering_) return;
        Stop(false);
        const QSignalBlocker quiet(edit_);
        edit_->clear();
        ShowCount();
    });
    connect(&model_, &QAbstractItemModel::rowsInserted, this, &TTreeSearch::RowsInserted);
    connect(&model_, &QAbstractItemModel::rowsAboutToBeRemoved, this, &TTreeSearch::RowsAboutToBeRemoved);
    connect(&model_, &QAbstractItemModel::rowsRemoved, this, [this] { Refresh(); });
    connect(&model_, &QAbstractItemModel::rowsMoved, this, [this] { Refresh(); });  // folders above changed
    connect(&model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft) { RecordChanged(topLeft); });
}

// The window lets the view and the model go first; the proxy follows them.
TTreeSearch::~TTreeSearch() = default;

void TTreeSearch::Begin() {
    if (!bar_->isVisible()) return;
    edit_->setFocus(Qt::ShortcutFocusReason);
    edit_->selectAll();
}

void TTreeSearch::Clear() {
    edit_->clear();
}

void TTreeSearch::Filter(const QString& text) {
    if (beforeChange_) beforeChange_();
    if (text.isEmpty()) {
        Stop(true);
        ShowCount();
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    text_.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    kept_.clear();
    result_ = SearchTree(model_.Tree(), text_);
    if (!filtering_)
        Start();
    else
        proxy_->Refilter();
    // Every match in sight; not followed into the base (Filtering). Only the folders shown are opened:
    // asking each of 100,000 records whether it has children costs more than the rest of a keystroke.
    for (const TNode* node : result_.Shown)
        if (node->HasChildren()) view_.setExpanded(view_.IndexOfNode(node), true);
    ShowCount();
}

void TTreeSearch::Start() {
    focusedBefore_ = view_.NodeAt(view_.currentIndex());
    filtering_ = true;
    proxy_->Refilter();
    SetViewModel(proxy_.get());
}

void TTreeSearch::Stop(bool restore) {
    if (!filtering_) return;
    const TNode* focused = view_.NodeAt(view_.currentIndex());
    if (!focused) focused = focusedBefore_;
    focusedBefore_ = nullptr;
    SetViewModel(&model_);
    result_ = {};
    kept_.clear();
    text_.clear();
    filtering_ = false;
    if (!restore) return;
    // The view forgot its expansion with the proxy; the base's own is put back.
    for (TNode* node = model_.Tree().GetFirst(); node; node = model_.Tree().GetNext(node))
        if (node->Expanded && node->HasChildren()) view_.setExpanded(view_.IndexOfNode(node), true);
    if (focused) {
        // A record in a collapsed folder is out of sight; the folder that holds it takes the focus, since
        // opening it for the record would change the expansion the base keeps.
        for (const TNode* above = focused->Parent(); above; above = above->Parent())
            if (!above->Expanded) focused = above;
        const QModelIndex index = view_.IndexOfNode(focused);
        view_.selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        view_.scrollTo(index);
    }
}

void TTreeSearch::SetViewModel(QAbstractItemModel* model) {
    const QPointer<QItemSelectionModel> old = view_.selectionModel();
    view_.setModel(model);
    delete old.data();  // the view does not free the selection model it made for the other model
}

void TTreeSearch::RowsInserted(const QModelIndex& parent, int first, int last) {
    if (!filtering_) return;
    // A record or folder made while a filter is set stays in sight, so it can be named and edited.
    for (int row = first; row <= last; ++row)
        if (const TNode* node = TTreeModel::NodeAt(model_.index(row, 0, parent))) kept_.insert(node);
    Refresh();
}

void TTreeSearch::RowsAboutToBeRemoved(const QModelIndex& parent, int first, int last) {
    if (!filtering_) return;
    // The rows' nodes and everything below them are freed next: nothing here may point at them after.
    TNode* holder = TTreeModel::NodeAt(parent);
    const TNodeTree& tree = model_.Tree();
    for (int row = first; row <= last; ++row) {
        const TNode* top = tree.ChildOf(holder, row);
        // The first node after the subtree in tree order: the next sibling of top or of a folder above it.
        const TNode* end = nullptr;
        for (const TNode* up = top; up && !end; up = up->Parent())
            if (up->Row() + 1 < tree.ChildCountOf(up->Parent()))
                end = tree.ChildOf(up->Parent(), up->Row() + 1);
        for (const TNode* node = top; node != end; node = tree.GetNext(node)) {
            result_.Shown.erase(node);
            kept_.erase(node);
            if (node == result_.First) result_.First = nullptr;
            if (node == focusedBefore_) focusedBefore_ = holder;
        }
    }
}

void TTreeSearch::RecordChanged(const QModelIndex& index) {
    if (!filtering_) return;
    // A record edited while in sight stays there, whether or not it still matches.
    if (const TNode* node = TTreeModel::NodeAt(index); node && result_.Shown.count(node)) kept_.insert(node);
    Refresh();
}

void TTreeSearch::Refresh() {
    if (!filtering_) return;
    const std::unordered_set<const TNode*> before = std::move(result_.Shown);
    result_ = SearchTree(model_.Tree(), text_);
    for (const TNode* node : kept_)
        for (const TNode* shown = node; shown && result_.Shown.insert(shown).second;) shown = shown->Parent();
    if (result_.Shown != before) {
        proxy_->Refilter();
        for (const TNode* node : result_.Shown)
            if (!before.count(node) && node->HasChildren()) view_.setExpanded(view_.IndexOfNode(node), true);
    }
    ShowCount();
}

void TTreeSearch::ShowCount() {
    if (!filtering_)
        count_->clear();
    else if (result_.Matches == 0) {
        if (count_->text() != tr("No match")) Announce(*count_, tr("No match"));  // once, not per key
        count_->setText(tr("No match"));
    } else
        count_->setText(result_.Matches == 1 ? tr("1 match") : tr("%1 matches").arg(result_.Matches));
}

void TTreeSearch::FocusFirstMatch() {
    if (!filtering_ || !result_.First) return;
    const QModelIndex index = view_.IndexOfNode(result_.First);
    if (!index.isValid()) return;
    view_.setFocus(Qt::OtherFocusReason);
    view_.selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    view_.scrollTo(index);
}

void TTreeSearch::KeepPlaceholderReadable() {
    // Some palettes (a dark one that sets only the main roles) leave the placeholder nearly invisible.
    QPalette palette = edit_->palette();
    const QColor hint = palette.color(QPalette::PlaceholderText);
    const QColor base = palette.color(QPalette::Base);
    // The colour as painted: a placeholder is often the text colour, half transparent.
    const double alpha = hint.alphaF();
    const auto over = [alpha](int top, int below) {
        return static_cast<int>(std::lround(top * alpha + below * (1 - alpha)));
    };
    const TRgb painted{over(hint.red(), base.red()), over(hint.green(), base.green()),
                       over(hint.blue(), base.blue())};
    const TRgb shown = ContrastingShade(painted, {base.red(), base.green(), base.blue()});
    if (shown == painted) return;
    const QColor readable(shown.Red, shown.Green, shown.Blue);
    palette.setColor(QPalette::PlaceholderText, readable);
    edit_->setPalette(palette);
}

bool TTreeSearch::eventFilter(QObject* object, QEvent* event) {
    if (object == edit_ && event->type() == QEvent::PaletteChange) KeepPlaceholderReadable();
    if (object == edit_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Down:
                FocusFirstMatch();
                return true;
            case Qt::Key_Escape:
                edit_->clear();
                view_.setFocus(Qt::OtherFocusReason);
                return true;
            default:
                break;
        }
    }
    return QObject::eventFilter(object, event);
}

}  // namespace tarnwick
