/*
 * Checks all passwords of a base on a worker thread and lists the findings. Analyze() copies the
 * records on the GUI thread and starts the worker, which reports back only through queued calls,
 * so widgets are touched by the GUI thread alone. Each run has its own number and stop flag; late
 * messages of an earlier run are recognised by the number and dropped. The finished report is
 * kept, because each row holds an index into its records, and Activate() uses that to find the
 * node in the live tree. The constructor starts no run: the caller has to call Analyze().
 */
#include "gui/dialogs/health_dialog.h"

#include <QAbstractItemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "gui/platform/prompts.h"
#include "gui/platform/settings.h"
#include "gui/platform/text.h"

namespace tarnwick {

namespace {

constexpr int kRecordRole = Qt::UserRole;  // the row's index into the report's records

// The flags can be combined: hfReused with hfWeak gives "reused, weak".
QString FindingsText(unsigned flags) {
    QStringList words;
    if (flags & hfEmpty) words << "empty";
    if (flags & hfReused) words << "reused";
    if (flags & hfReusedFromHistory) words << "an old password again";
    if (flags & hfWeak) words << "weak";
    if (flags & hfOld) words << "old";
    return words.join(", ");
}

QString MentionsText(const THealthReport& report, const TRecordMentions& mentions) {
    QStringList names;
    for (std::size_t record : mentions.Named) names << "\"" + ToQ(report.Records[record].Path) + "\"";
    QString text = names.join(", ");
    // Named may hold fewer records than Count tells of. With a count of 5 and three of them named,
    // the text lists the three paths and ends in "and 2 more".
    if (mentions.Count > mentions.Named.size())
        text += QString(" and %1 more").arg(mentions.Count - mentions.Named.size());
    return text;
}

QString DetailsText(const THealthReport& report, const THealthFinding& finding) {
    QStringList parts;
    if (finding.SharedWith.Count) parts << "same password as " + MentionsText(report, finding.SharedWith);
    if (finding.HistoryOf.Count) parts << "an old password of " + MentionsText(report, finding.HistoryOf);
    if (finding.Flags & hfOld) {
        // The padding gives a fixed form: 7 March 2021 reads 2021-03-07.
        const DateParts date = DecodeDate(report.Records[finding.Record].LastChange);
        parts << QString("last changed %1-%2-%3")
                     .arg(date.Year, 4, 10, QChar('0'))
                     .arg(date.Month, 2, 10, QChar('0'))
                     .arg(date.Day, 2, 10, QChar('0'));
    }
    return parts.join("; ");
}

}  // namespace

TPasswordHealthDialog::TPasswordHealthDialog(const TNodeTree& tree, QAbstractItemModel& model, TFocus focus,
                                             TPrompts& prompts, QWidget* parent)
    : QDialog(parent), tree_(tree), focus_(std::move(focus)), prompts_(prompts) {
    setObjectName("PasswordHealthDialog");
    setWindowTitle("Password Health");

    CountsLabel = new QLabel(this);
    CountsLabel->setObjectName("CountsLabel");
    YearsEdit = new QSpinBox(this);
    YearsEdit->setObjectName("YearsEdit");
    YearsEdit->setRange(settings::OldPasswordYears.Min, settings::OldPasswordYears.Max);
    YearsEdit->setSuffix(" years");
    // Set before valueChanged is connected, so loading the stored number neither writes it back
    // nor starts a run.
    YearsEdit->setValue(TSettings().Read(settings::OldPasswordYears));
    auto* yearsLabel = new QLabel("&Old when not changed for more than", this);
    yearsLabel->setBuddy(YearsEdit);
    Progress = new QProgressBar(this);
    Progress->setObjectName("Progress");
    FindingsList = new QTreeWidget(this);
    FindingsList->setObjectName("FindingsList");
    FindingsList->setRootIsDecorated(false);
    FindingsList->setAllColumnsShowFocus(true);
    FindingsList->setUniformRowHeights(true);
    FindingsList->setHeaderLabels({"Record", "Findings", "Strength", "Details"});
    FindingsList->header()->setStretchLastSection(true);
    CloseButton = new QPushButton("&Close", this);
    CloseButton->setObjectName("CloseButton");
    // Enter on a row also reaches the dialog, which would press an auto-default button; without
    // this the key meant for the row could close the dialog through Close.
    CloseButton->setAutoDefault(false);

    auto* yearsRow = new QHBoxLayout;
    yearsRow->addWidget(yearsLabel);
    yearsRow->addWidget(YearsEdit);
    yearsRow->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CountsLabel);
    layout->addLayout(yearsRow);
    layout->addWidget(Progress);
    layout->addWidget(FindingsList, 1);
    layout->addLayout(buttons);
    resize(640, 420);

    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    // activated: Enter on the current row, or a double click, as the platform's style has it.
    connect(FindingsList, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { Activate(item); });
    // A new age limit is stored at once and the whole check starts again; Analyze() stops a run
    // still under way.
    connect(YearsEdit, &QSpinBox::valueChanged, this, [this](int years) {
        TSettings store;
        store.Write(settings::OldPasswordYears, years);
        store.Sync();
        Analyze();
    });
    // The rows name records of this tree: once it is replaced or emptied they name nothing.
    connect(&model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // Messages the worker had queued before the stop may still arrive afterwards; they are
        // dropped because worker_ is null by then.
        StopWorker();
        FindingsList->clear();
        report_.reset();
        reject();
    });
}

TPasswordHealthDialog::~TPasswordHealthDialog() {
    // The worker's function holds this pointer, so the thread must have ended before the dialog
    // goes away.
    StopWorker();
}

void TPasswordHealthDialog::StopWorker() {
    if (!worker_) return;
    *stop_ = true;
    // Blocks the GUI thread until the worker is done. This cannot deadlock, since the worker posts
    // queued calls and never waits for an answer. A running QThread must not be deleted, so the
    // wait comes first.
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
}

void TPasswordHealthDialog::Analyze() {
    StopWorker();
    FindingsList->clear();
    report_.reset();
    CountsLabel->setText("Checking the passwords...");
    // A range of 0 to 0 makes the bar show plain activity until the first progress message sets a
    // real one.
    Progress->setRange(0, 0);
    Progress->show();

    THealthOptions options;
    options.MaxAgeYears = YearsEdit->value();
    options.Now = Now();
    // The copies are taken here, on the GUI thread; the worker never reads the tree.
    auto records = std::make_shared<std::vector<THealthRecord>>(CollectHealthRecords(tree_));
    // A new flag for each run, shared with its worker, so a later run cannot clear the stop of an
    // earlier one.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    stop_ = stop;
    const int run = ++run_;  // what an earlier run still had queued is dropped
    worker_ = QThread::create([this, records, stop, options, run] {
        // The copied records are moved into the analysis, since nothing else needs them. The
        // callback does two jobs: it posts the progress and, by returning false, asks the analysis
        // to stop.
        auto report = std::make_shared<THealthReport>(AnalyzeHealth(
            std::move(*records), options, [this, stop, run](std::size_t done, std::size_t total) {
                QMetaObject::invokeMethod(
                    this, [this, done, total, run] { ShowProgress(run, done, total); }, Qt::QueuedConnection);
                return !stop->load();
            }));
        // A stopped run posts no report. A stop that comes just after this test is caught by the
        // checks in ShowReport().
        if (stop->load()) return;
        QMetaObject::invokeMethod(
            this, [this, report, run] { ShowReport(run, report); }, Qt::QueuedConnection);
    });
    worker_->start();
}

void TPasswordHealthDialog::ShowProgress(int run, std::size_t done, std::size_t total) {
    if (run != run_ || !worker_) return;
    Progress->setRange(0, 1000);
    // Counted in thousandths: 250 of 2000 records gives 125. With no records at all the bar is
    // full, and the division by zero is avoided.
    Progress->setValue(total ? static_cast<int>(done * 1000 / total) : 1000);
}

void TPasswordHealthDialog::ShowReport(int run, std::shared_ptr<THealthReport> report) {
    if (run != run_ || !worker_) return;  // a report of a run that was stopped
    // Posting the report is the last thing the worker does, so this wait is short; it is needed
    // because the thread may not have quite ended.
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
    report_ = std::move(report);
    const THealthCounts& c = report_->Counts;
    CountsLabel->setText(QString("%1 records: %2 empty, %3 reused, %4 with an old password again, %5 weak, "
                                 "%6 old")
                             .arg(c.Records)
                             .arg(c.Empty)
                             .arg(c.Reused)
                             .arg(c.ReusedFromHistory)
                             .arg(c.Weak)
                             .arg(c.Old));
    Progress->hide();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(report_->Findings.size()));
    for (const THealthFinding& finding : report_->Findings) {
        auto* item = new QTreeWidgetItem;
        item->setText(0, ToQ(report_->Records[finding.Record].Path));
        item->setText(1, FindingsText(finding.Flags));
        // The score says nothing about a missing password, so such a row shows a dash.
        item->setText(
            2, finding.Flags & hfEmpty ? QString("-") : QString("%1 of 4").arg(finding.Strength.Score));
        item->setText(3, DetailsText(*report_, finding));
        // The index points into report_, not into the list of findings, so report_ has to live as
        // long as the rows.
        item->setData(0, kRecordRole, QVariant::fromValue(static_cast<qulonglong>(finding.Record)));
        items << item;
    }
    FindingsList->addTopLevelItems(items);
    // The last column is left out because it stretches to fill the rest.
    for (int column = 0; column < 3; ++column) FindingsList->resizeColumnToContents(column);
    if (!items.isEmpty()) FindingsList->setCurrentItem(items.front());
    FindingsList->setFocus();
    // Emitted last, with worker_ already cleared, so a receiver finds Computing() false and the
    // rows in place.
    emit Finished();
}

void TPasswordHealthDialog::Activate(QTreeWidgetItem* item) {
    if (!item || !report_) return;
    const auto record = static_cast<std::size_t>(item->data(0, kRecordRole).toULongLong());
    // The tree may have changed since the records were copied, so the node is looked up again and
    // can be gone.
    TNode* node = FindHealthNode(tree_, report_->Records.at(record).Node);
    if (!node) {
        prompts_.MessageBox(this, TMessageKind::Information, "The record is no longer in the base.", mbOK);
        return;
    }
    // Closes the dialog before the caller's function moves to the record; the node comes from the
    // tree and does not depend on the dialog.
    accept();
    focus_(node);
}

}  // namespace tarnwick
