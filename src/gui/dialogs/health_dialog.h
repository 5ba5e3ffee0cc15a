#pragma once
// "Password Health": the health report of the open base, computed off the GUI thread with a progress
// bar, the counts at the top and one row for each record with a finding, worst first. Enter or a double
// click on a row focuses that record in the tree and closes the dialog.
#include <QDialog>
#include <atomic>
#include <functional>
#include <memory>

#include "core/health/health_report.h"

class QAbstractItemModel;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QThread;
class QTreeWidget;
class QTreeWidgetItem;
class TPrompts;

namespace tarnwick {

class TPasswordHealthDialog : public QDialog {
    Q_OBJECT
public:
    using TFocus = std::function<void(TNode*)>;

    // The model is the tree's: a reset (the base closed or locked) closes the dialog.
    TPasswordHealthDialog(const TNodeTree& tree, QAbstractItemModel& model, TFocus focus, TPrompts& prompts,
                          QWidget* parent);
    ~TPasswordHealthDialog() override;

    // Starts computing the report for the tree as it is now.
    void Analyze();
    bool Computing() const { return worker_ != nullptr; }

    QLabel* CountsLabel;
    QSpinBox* YearsEdit;
    QProgressBar* Progress;
    QTreeWidget* FindingsList;
    QPushButton* CloseButton;

signals:
    void Finished();  // the report is shown

private:
    void ShowProgress(int run, std::size_t done, std::size_t total);
    void ShowReport(int run, std::shared_ptr<THealthReport> report);
    void Activate(QTreeWidgetItem* item);
    void StopWorker();

    const TNodeTree& tree_;
    TFocus focus_;
    TPrompts& prompts_;
    QThread* worker_ = nullptr;
    int run_ = 0;
    std::shared_ptr<std::atomic<bool>> stop_;
    std::shared_ptr<THealthReport> report_;
};

}  // namespace tarnwick
