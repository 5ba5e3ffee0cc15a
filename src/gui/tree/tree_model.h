#pragma once
// The tree control's model over the core node tree. It is virtual: rows, texts and pictures are read from
// the nodes when the view asks for them, and shape changes arrive row by row through TTreeObserver.
#include <QAbstractItemModel>
#include <QPixmap>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "core/model/node_tree.h"

namespace tarnwick {

// The tree's own drag format: it names a node of this tree by its rows from the top, so it means nothing
// to another program, and the tree takes it only from a drag it started itself.
inline constexpr char kNodeMimeType[] = "application/x-tarnwick-node";

class TTreeModel : public QAbstractItemModel, private TTreeObserver {
    Q_OBJECT
public:
    static constexpr int kColumnCount = 3;

    explicit TTreeModel(TNodeTree& tree, QObject* parent = nullptr);
    ~TTreeModel() override;

    // Every index carries its node in this role, so a proxy model may sit between this model and a view:
    // the view's indexes are asked for the node, never cast.
    static constexpr int kNodeRole = Qt::UserRole + 1;
    // The node of an index of this model or of any proxy over it; nullptr for none.
    static TNode* NodeAt(const QModelIndex& index);

    TNodeTree& Tree() const { return tree_; }
    // An index of this model and its node; a view maps it through its proxies (TVirtualTree::IndexOfNode).
    TNode* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const TNode* node, int column = 0) const;

    // What the cells show depends on the window's modes; the caller repaints after changing them.
    void SetViewMode(int viewMode) { viewMode_ = viewMode; }
    void SetProgMode(int progMode) { progMode_ = progMode; }
    void SetColumnTitle(int column, const QString& title);
    // A node's record changed: its cells are drawn anew.
    void NodeChanged(const TNode* node);

    // Rebuilding the whole tree (clearing, listing the catalogue, loading a base) is one model reset;
    // the row notifications the tree sends meanwhile are not passed on one by one.
    class TReset {
    public:
        explicit TReset(TTreeModel& model);
        ~TReset();
        TReset(const TReset&) = delete;
        TReset& operator=(const TReset&) = delete;

    private:
        TTreeModel& model_;
    };

    // The node a drag of this tree carries, or nullptr when the data names none.
    TNode* NodeOfMimeData(const QMimeData& data) const;

    // How many cell texts the view has asked for, to show that opening reads only what is painted.
    std::uint64_t TextRequests() const { return textRequests_; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }

private:
    void BeforeInsert(TNode* parent, int row) override;
    void AfterInsert() override;
    void BeforeRemove(TNode* parent, int row) override;
    void AfterRemove() override;
    void BeforeMove(TNode* oldParent, int oldRow, TNode* newParent, int newRow) override;
    void AfterMove() override;
    void BeforeClear() override;
    void AfterClear() override;

    TNodeTree& tree_;
    int viewMode_ = 2;
    int progMode_ = 0;
    int resetDepth_ = 0;
    bool moveAsReset_ = false;
    QStringList titles_;
    std::vector<QPixmap> images_;
    mutable std::uint64_t textRequests_ = 0;
};

}  // namespace tarnwick
