#pragma once
// The search above the tree: a filter field that shows only the records matching its text, with their
// folders, and how many match. While a filter is set the view shows the tree through a filter proxy; the
// base, the expansion stored in it and the Changed marks are never touched.
#include <QObject>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>

#include "core/search/tree_search.h"

class QLabel;
class QLineEdit;
class QWidget;

namespace tarnwick {

class TNode;
class TTreeModel;
class TVirtualTree;

// Lets through the rows of the nodes a search shows.
class TSearchProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void SetShown(const std::unordered_set<const TNode*>* shown) { shown_ = shown; }
    void Refilter() { invalidateFilter(); }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    const std::unordered_set<const TNode*>* shown_ = nullptr;
};

class TTreeSearch : public QObject {
    Q_OBJECT
public:
    // The bar is made here, for the window to place above the tree; beforeChange runs before the rows
    // shown change (an open in-place edit ends there with its text stored).
    TTreeSearch(TVirtualTree& view, TTreeModel& model, QWidget* barParent,
                std::function<void()> beforeChange);
    ~TTreeSearch() override;

    QWidget* Bar() const { return bar_; }
    // Ctrl+F: the focus into the filter field, its text selected.
    void Begin();
    // Whether a filter is set: the view follows the filter, not the base, in its expansion.
    bool Filtering() const { return filtering_; }
    int Matches() const { return result_.Matches; }
    // Clears the filter and shows the whole tree again, as it was expanded.
    void Clear();

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    void Filter(const QString& text);
    void Start();
    void Stop(bool restore);
    void ShowCount();
    void KeepPlaceholderReadable();
    void FocusFirstMatch();
    void SetViewModel(QAbstractItemModel* model);
    void RowsInserted(const QModelIndex& parent, int first, int last);
    void RowsAboutToBeRemoved(const QModelIndex& parent, int first, int last);
    void RecordChanged(const QModelIndex& index);
    // Runs the search again over the tree as it is now, keeping the kept nodes in sight.
    void Refresh();

    TVirtualTree& view_;
    TTreeModel& model_;
    std::function<void()> beforeChange_;
    QWidget* bar_;
    QLineEdit* edit_;
    QLabel* count_;
    std::unique_ptr<TSearchProxy> proxy_;
    // Every node pointer below is dropped before its node is freed (RowsAboutToBeRemoved, the reset).
    TSearchResult result_;
    std::string text_;  // the filter's text, as UTF-8
    // Nodes made, or edited out of the match, while the filter is set: they stay in sight, uncounted
    // unless they match.
    std::unordered_set<const TNode*> kept_;
    bool filtering_ = false;
    const TNode* focusedBefore_ = nullptr;  // the node focused when the filter was set, for its clearing
};

}  // namespace tarnwick
