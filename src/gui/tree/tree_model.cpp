/*
 * Presents the node tree to Qt's views as a three-column item model. Each index carries a pointer
 * to its node, and a null node or invalid index stands for the invisible root, so both directions
 * of lookup need no table. Cell texts, hints and icons are worked out from the record on each
 * request. The tree reports its structure changes in Before and After pairs, which become Qt's
 * begin and end calls, unless a TReset is alive and covers them with one model reset. A drag
 * carries a node as its path of row numbers.
 */
#include "gui/tree/tree_model.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

#include "core/edit/node_moves.h"
#include "gui/art/artwork.h"
#include "gui/platform/text.h"
#include "gui/tree/tree_presentation.h"

namespace tarnwick {

TTreeModel::TTreeModel(TNodeTree& tree, QObject* parent)
    : QAbstractItemModel(parent), tree_(tree), titles_{"Folders", "User Name", "Password"} {
    for (int i = 0; i < kTreeImageCount; ++i) images_.push_back(art::TreeImage(i));
    tree_.SetObserver(this);
}

TTreeModel::~TTreeModel() {
    // The tree is held by reference, so it must still exist here; without this call it would go on
    // reporting to a destroyed observer.
    tree_.SetObserver(nullptr);
}

TNode* TTreeModel::NodeAt(const QModelIndex& index) {
    // Asks through the role rather than the internal pointer, so it relies only on the index's
    // model answering kNodeRole.
    return index.isValid() ? static_cast<TNode*>(index.data(kNodeRole).value<void*>()) : nullptr;
}

TNode* TTreeModel::NodeOf(const QModelIndex& index) const {
    if (!index.isValid()) return nullptr;
    Q_ASSERT(index.model() == this);
    return static_cast<TNode*>(index.internalPointer());
}

QModelIndex TTreeModel::IndexOf(const TNode* node, int column) const {
    if (!node) return {};
    // The row is read from the node at this moment, so an index made before a structure change
    // must not be kept for use after it.
    return createIndex(node->Row(), column, const_cast<TNode*>(node));
}

void TTreeModel::SetColumnTitle(int column, const QString& title) {
    if (column < 0 || column >= kColumnCount || titles_[column] == title) return;
    titles_[column] = title;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void TTreeModel::NodeChanged(const TNode* node) {
    // During a reset the views drop what they hold and read everything again, so single changes
    // are not announced.
    if (node && resetDepth_ == 0) emit dataChanged(IndexOf(node, 0), IndexOf(node, kColumnCount - 1));
}

TTreeModel::TReset::TReset(TTreeModel& model) : model_(model) {
    // Only the outermost guard begins the reset and only the last one to go ends it, so guarded
    // operations can nest.
    if (model_.resetDepth_++ == 0) model_.beginResetModel();
}

TTreeModel::TReset::~TReset() {
    if (--model_.resetDepth_ == 0) model_.endResetModel();
}

QModelIndex TTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column < 0 || column >= kColumnCount || row < 0) return {};
    // Children hang under column 0 only, as Qt expects of a tree; rowCount keeps the same rule.
    if (parent.isValid() && parent.column() != 0) return {};
    TNode* holder = NodeOf(parent);
    if (row >= tree_.ChildCountOf(holder)) return {};
    return createIndex(row, column, tree_.ChildOf(holder, row));
}

QModelIndex TTreeModel::parent(const QModelIndex& child) const {
    TNode* node = NodeOf(child);
    // A top-level node has no Parent(), and its parent index is the invalid one.
    if (!node || !node->Parent()) return {};
    return IndexOf(node->Parent(), 0);
}

int TTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != 0) return 0;
    return tree_.ChildCountOf(NodeOf(parent));
}

int TTreeModel::columnCount(const QModelIndex&) const {
    return kColumnCount;
}

bool TTreeModel::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

QVariant TTreeModel::data(const QModelIndex& index, int role) const {
    const TNode* node = NodeOf(index);
    if (!node) return {};
    const TPassNode& record = node->Record;
    switch (role) {
        case kNodeRole:
            return QVariant::fromValue(static_cast<void*>(const_cast<TNode*>(node)));
        case Qt::DisplayRole: {
            ++textRequests_;
            const auto text = VST3GetText(record, index.column(), viewMode_);
            return text ? ToQ(*text) : ToQ(kDefaultNodeText);
        }
        case Qt::AccessibleTextRole: {
            // A screen reader says "hidden" for a masked password rather than spelling out asterisks.
            if (index.column() == 2 && (viewMode_ == 1 || viewMode_ == 2) && !record.Password.empty())
                return QStringLiteral("hidden");
            const auto text = VST3GetText(record, index.column(), viewMode_);
            return text ? ToQ(*text) : ToQ(kDefaultNodeText);
        }
        case Qt::AccessibleDescriptionRole: {
            QString hint = ToQ(VST3GetHint(record));
            // Chopping an empty hint leaves it empty, so no check is needed.
            hint.chop(1);
            return hint;
        }
        case Qt::EditRole:
            // The editor works on the stored value, never on the masked text.
            if (index.column() == 1) return ToQ(record.UserName);
            if (index.column() == 2) return ToQ(record.Password);
            return ToQ(record.Name);
        case Qt::DecorationRole: {
            const int image = VST3GetImageIndex(record, node->Expanded, progMode_, index.column());
            // An index outside the loaded images, negative ones included, leaves the cell without
            // an icon.
            if (image < 0 || image >= static_cast<int>(images_.size())) return {};
            return images_[static_cast<std::size_t>(image)];
        }
        case Qt::ToolTipRole: {
            QString hint = ToQ(VST3GetHint(record));
            if (hint.isEmpty()) return {};
            hint.chop(1);  // the last line's line feed would show as an empty line
            return hint;
        }
        default:
            return {};
    }
}

QVariant TTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumnCount)
        return {};
    return titles_[section];
}

Qt::ItemFlags TTreeModel::flags(const QModelIndex& index) const {
    const TNode* node = NodeOf(index);
    if (!node) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (VST3Editing(*node, index.column())) flags |= Qt::ItemIsEditable;
    if (DragAllowed(node)) flags |= Qt::ItemIsDragEnabled;
    flags |= Qt::ItemIsDropEnabled;  // a record, a folder or the root takes a drop
    return flags;
}

QStringList TTreeModel::mimeTypes() const {
    return {QString::fromLatin1(kNodeMimeType)};
}

QMimeData* TTreeModel::mimeData(const QModelIndexList& indexes) const {
    // Exactly one index makes a drag; two cells of the same row already count as two.
    if (indexes.size() != 1) return nullptr;
    const TNode* node = NodeOf(indexes.front());
    if (!node) return nullptr;
    QList<qint32> rows;
    // Prepending while climbing puts the top-level row first: the third child of the first
    // top-level node gives 0, 2.
    for (const TNode* n = node; n; n = n->Parent()) rows.prepend(n->Row());
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << rows;
    auto* data = new QMimeData;
    data->setData(kNodeMimeType, bytes);
    return data;
}

TNode* TTreeModel::NodeOfMimeData(const QMimeData& data) const {
    if (!data.hasFormat(kNodeMimeType)) return nullptr;
    const QByteArray bytes = data.data(kNodeMimeType);
    QDataStream stream(bytes);
    QList<qint32> rows;
    stream >> rows;
    if (stream.status() != QDataStream::Ok || rows.isEmpty()) return nullptr;
    TNode* node = nullptr;
    for (const qint32 row : rows) {
        // Each step starts from the node found so far, null at first for the top level. Rows are
        // checked against the tree as it stands now, so a path that no longer fits gives null.
        if (row < 0 || row >= tree_.ChildCountOf(node)) return nullptr;
        node = tree_.ChildOf(node, row);
    }
    return node;
}

void TTreeModel::BeforeInsert(TNode* parent, int row) {
    // Must run before the tree changes, since Qt needs the old structure here; a null parent
    // becomes the invalid index, the top level.
    if (resetDepth_ == 0) beginInsertRows(IndexOf(parent), row, row);
}
void TTreeModel::AfterInsert() {
    if (resetDepth_ == 0) endInsertRows();
}
void TTreeModel::BeforeRemove(TNode* parent, int row) {
    if (resetDepth_ == 0) beginRemoveRows(IndexOf(parent), row, row);
}
void TTreeModel::AfterRemove() {
    if (resetDepth_ == 0) endRemoveRows();
}
void TTreeModel::BeforeMove(TNode* oldParent, int oldRow, TNode* newParent, int newRow) {
    if (resetDepth_ != 0) return;
    // Qt refuses a move that changes nothing, such as row 2 to position 2 or 3 under the same
    // parent, or one into the moved node's own subtree. The flag makes AfterMove end whichever
    // operation was begun.
    moveAsReset_ = !beginMoveRows(IndexOf(oldParent), oldRow, oldRow, IndexOf(newParent), newRow);
    if (moveAsReset_) beginResetModel();  // a move the view cannot follow row by row
}
void TTreeModel::AfterMove() {
    if (resetDepth_ != 0) return;
    if (moveAsReset_)
        endResetModel();
    else
        endMoveRows();
    moveAsReset_ = false;
}
void TTreeModel::BeforeClear() {
    if (resetDepth_ == 0) beginResetModel();
}
void TTreeModel::AfterClear() {
    if (resetDepth_ == 0) endResetModel();
}

}  // namespace tarnwick
