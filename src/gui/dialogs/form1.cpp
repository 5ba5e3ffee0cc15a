#include "gui/dialogs/form1.h"

#include <QApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "core/edit/entered_text.h"
#include "core/edit/record_dialog_rules.h"
#include "core/security/secure_string.h"
#include "gui/art/artwork.h"
#include "gui/dialogs/date_time_formats.h"
#include "gui/dialogs/dialog_parts.h"
#include "gui/dialogs/generator_dialog.h"
#include "gui/platform/prompts.h"
#include "gui/platform/text.h"
#include "gui/platform/widget_text.h"

namespace tarnwick {

TForm1::TForm1(QWidget* parent) : QDialog(parent) {
    setObjectName("TForm1");
    setWindowTitle("Password Record Options");

    // Made in tab order, which is the order of creation: the page control, then Cancel, then OK.
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    PageControl1->addTab(BuildCaptionPage(), "Password Caption");
    PageControl1->addTab(BuildPasswordPage(), " Password ");
    PageControl1->addTab(BuildDescriptionPage(), "Description");
    PageControl1->addTab(BuildDateTimePage(), "Date/Time");
    PageControl1->addTab(BuildHistoryPage(), " History ");
    // The spaces only widen the tabs on screen.
    for (int i = 0; i < PageControl1->count(); ++i)
        PageControl1->tabBar()->setAccessibleTabName(i, PageControl1->tabText(i).trimmed());
    Button1 = MakeDialogButton("Cancel", "Button1", this);
    Button2 = MakeDialogButton("OK", "Button2", this);
    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setAccessibleName("Password record");
    Image1->setPixmap(art::Glyph(art::TGlyph::EditRecord, 48).pixmap(48, 48));

    auto* side = new QVBoxLayout;
    side->addWidget(Image1, 0, Qt::AlignHCenter);
    side->addStretch();
    side->addWidget(Button2);
    side->addWidget(Button1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(side);
    layout->addWidget(PageControl1, 1);

    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    // The selection, not the current row: a mouse press makes the line current before it selects it.
    connect(ListBox1, &QListWidget::itemSelectionChanged, this, &TForm1::ListBox1Click);
    DateEdit1->installEventFilter(this);
    AdvSpinEdit1->installEventFilter(this);
    // A page shown while the focus is on the page before (Ctrl+Tab, a click on its tab) puts the focus
    // into its first field, whatever was last used there: on the Password page the user name, so a name
    // is never typed unseen into the masked password.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        QWidget* focus = QApplication::focusWidget();
        QWidget* page = PageControl1->widget(index);
        if (!page || !focus || focus == PageControl1->tabBar() || !PageControl1->isAncestorOf(focus)) return;
        QWidget* const first[] = {Edit1, Edit4, Memo2, DateEdit1, ListBox1};
        for (QWidget* field : first)
            if (page->isAncestorOf(field)) field->setFocus(Qt::TabFocusReason);
    });

    // Every tab caption stays readable, without scroll arrows.
    PageControl1->setMinimumWidth(PageControl1->tabBar()->sizeHint().width() + 4);
    FixDialogSize(*this, QSize(430, 198));
}

QWidget* TForm1::BuildCaptionPage() {
    auto* page = new QWidget;
    page->setObjectName("TabSheet1");
    Edit1 = new QLineEdit(page);
    Edit1->setObjectName("Edit1");
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(MakeBoldLabel("Caption", Edit1, page));
    layout->addWidget(Edit1);
    layout->addStretch();
    return page;
}

QWidget* TForm1::BuildPasswordPage() {
    auto* page = new QWidget;
    page->setObjectName("TabSheet2");
    Edit4 = new QLineEdit(page);
    Edit4->setObjectName("Edit4");
    Edit5 = new QLineEdit(page);
    Edit5->setObjectName("Edit5");
    MaskWithAsterisks(*Edit5, true);
    MakeSecretField(*Edit5);
    GenerateButton = MakeDialogButton("Generate...", "GenerateButton", page);
    connect(GenerateButton, &QPushButton::clicked, this, [this] {
        if (prompts_) TGeneratorDialog::GenerateInto(*Edit5, *prompts_, this);
    });
    // In the order they stand in: the button to the right of the password after it.
    setTabOrder(Edit4, Edit5);
    setTabOrder(Edit5, GenerateButton);
    auto* passwordRow = new QHBoxLayout;
    passwordRow->addWidget(Edit5, 1);
    passwordRow->addWidget(GenerateButton);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(MakeBoldLabel("User Name", Edit4, page));
    layout->addWidget(Edit4);
    layout->addWidget(MakeBoldLabel("Password", Edit5, page));
    layout->addLayout(passwordRow);
    layout->addStretch();
    return page;
}

QWidget* TForm1::BuildDescriptionPage() {
    auto* page = new QWidget;
    page->setObjectName("TabSheet3");
    Memo2 = MakeMemo("Memo2", page);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(MakeBoldLabel("Description", Memo2, page));
    layout->addWidget(Memo2, 1);
    return page;
}

QWidget* TForm1::BuildDateTimePage() {
    auto* page = new QWidget;
    page->setObjectName("TabSheet4");
    DateEdit1 = new QDateEdit(page);
    DateEdit1->setObjectName("DateEdit1");
    DateEdit1->setCalendarPopup(true);
    DateEdit1->setDateRange(QDate(kDateEditMinYear, 1, 1), QDate(9999, 12, 31));
    AdvSpinEdit1 = new QTimeEdit(page);
    AdvSpinEdit1->setObjectName("AdvSpinEdit1");
    auto* label = new QLabel("Creation Date/Time", page);
    label->setBuddy(DateEdit1);
    // The label sits over both fields but can name only one; the time field is named on its own.
    AdvSpinEdit1->setAccessibleName("Creation Time");
    auto* row = new QHBoxLayout;
    row->addWidget(DateEdit1);
    row->addWidget(AdvSpinEdit1);
    row->addStretch();
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(label);
    layout->addLayout(row);
    layout->addStretch();
    return page;
}

QWidget* TForm1::BuildHistoryPage() {
    auto* page = new QWidget;
    page->setObjectName("TabSheet5");
    ListBox1 = new QListWidget(page);
    ListBox1->setObjectName("ListBox1");
    ListBox1->setSortingEnabled(false);
    Edit2 = new QLineEdit(page);
    Edit2->setObjectName("Edit2");
    Edit3 = new QLineEdit(page);
    Edit3->setObjectName("Edit3");
    Memo1 = MakeMemo("Memo1", page);
    for (QWidget* shown :
         {static_cast<QWidget*>(Edit2), static_cast<QWidget*>(Edit3), static_cast<QWidget*>(Memo1)})
        MakeReadOnlyField(*shown);
    MakeSecretField(*Edit3);  // the old password, in plain text

    // Each label names its field for a screen reader.
    auto label = [page](const char* text, QWidget* buddy) {
        auto* l = new QLabel(text, page);
        l->setBuddy(buddy);
        return l;
    };
    auto* layout = new QGridLayout(page);
    layout->addWidget(label("Changes List", ListBox1), 0, 0);
    ListBox1->setAccessibleName("Changes List");  // a list is not named by its label's buddy
    layout->addWidget(ListBox1, 1, 0, 5, 1);
    layout->addWidget(label("User Name", Edit2), 0, 1);
    layout->addWidget(Edit2, 1, 1);
    layout->addWidget(label("Password", Edit3), 2, 1);
    layout->addWidget(Edit3, 3, 1);
    layout->addWidget(label("Reason for change", Memo1), 4, 1);
    layout->addWidget(Memo1, 5, 1);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(5, 1);
    return page;
}

bool TForm1::EditPassword(TPassNode& record, int StartPage, TPrompts& prompts) {
    if (record.Kind != nkPassword) return false;
    editedRecord_ = &record;
    prompts_ = &prompts;
    Fill(record);
    ShowStartPage(StartPage);
    const int result = prompts.ExecDialog(*this);
    bool modified = false;
    if (result == mrOk) {
        TRecordFields typed;
        typed.Name = name_.Typed(*Edit1);
        typed.UserName = userName_.Typed(*Edit4);
        typed.Password = password_.Typed(*Edit5);
        typed.Description = description_.Typed(*Memo2);
        typed.ChangeDate = FromQDate(DateEdit1->date());
        typed.ChangeTime = FromQTime(AdvSpinEdit1->time());
        modified = WriteBackRecord(record, typed);
        WipeString(typed.Password);
    }
    // No password stays in the dialog once it is done; every use fills all fields again.
    password_.Wipe(*Edit5);
    WipeField(*Edit2);
    WipeField(*Edit3);
    // The record may go away once the dialog is closed; nothing here may reach it afterwards.
    editedRecord_ = nullptr;
    prompts_ = nullptr;
    return modified;
}

void TForm1::Fill(const TPassNode& record) {
    TRecordFields fields = RecordDialogFields(record, clock_());
    WipeString(fields.Password);  // only the description and the stamps are taken from here
    name_.Show(*Edit1, record.Name);
    userName_.Show(*Edit4, record.UserName);
    password_.Show(*Edit5, record.Password);
    description_.Show(*Memo2, fields.Description);
    DateEdit1->setDisplayFormat(DateEditFormat());
    DateEdit1->setDate(ToQDate(fields.ChangeDate));
    AdvSpinEdit1->setDisplayFormat(LongTimeFormat());
    AdvSpinEdit1->setTime(ToQTime(fields.ChangeTime));

    {
        const QSignalBlocker quiet(ListBox1);  // ListBox1Click runs once, below
        ListBox1->clear();
        for (const THistoryPass& entry : record.History) ListBox1->addItem(HistoryLine(entry));
        if (ListBox1->count() > 0) ListBox1->setCurrentRow(0);
    }
    ListBox1Click();
}

void TForm1::ShowStartPage(int StartPage) {
    switch (StartPage) {
        case kStartPageCaption:
            PageControl1->setCurrentIndex(0);
            Edit1->setFocus();
            break;
        case kStartPageCredentials:
            PageControl1->setCurrentIndex(1);
            Edit4->setFocus();
            break;
        case kStartPageHistory:
            PageControl1->setCurrentIndex(4);
            break;
        default:
            break;
    }
}

void TForm1::ListBox1Click() {
    const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
    const int row = selected.isEmpty() ? -1 : ListBox1->row(selected.front());
    // The old password shown before is wiped, not only replaced.
    WipeField(*Edit2);
    WipeField(*Edit3);
    Memo1->clear();
    if (!editedRecord_ || row < 0 || static_cast<std::size_t>(row) >= editedRecord_->History.size()) return;
    const THistoryPass& entry = editedRecord_->History[static_cast<std::size_t>(row)];
    Edit2->setText(ToQ(entry.UserName));
    Edit3->setText(ToQ(entry.Password));
    QStringList reason;
    for (const std::string& line : entry.Reason) reason << ToQ(line);
    Memo1->setPlainText(reason.join(QLatin1Char('\n')));
}

void TForm1::Button2Click() {
    const TStringList lines = description_.Typed(*Memo2);
    if (const auto reserved = FindReservedBlockLine(lines)) {
        PageControl1->setCurrentIndex(2);
        SelectMemoLine(*Memo2, static_cast<int>(*reserved));
        if (prompts_)
            prompts_->MessageBox(this, TMessageKind::Error,
                                 ToQ(ReservedLineMessage("description", lines, *reserved)), mbOK);
        return;  // the dialog stays open
    }
    if (prompts_ && editedRecord_) {
        if (!ConfirmNewPassword(*this, *prompts_, passwordWarning_, password_, *Edit5, *editedRecord_)) {
            PageControl1->setCurrentIndex(1);
            Edit5->setFocus();
            return;
        }
    }
    done(mrOk);
}

void TForm1::Button1Click() {
    done(mrCancel);
}

void TForm1::reject() {
    done(mrCancel);
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    if (HandleDialogKey(*this, *event)) return;
    QDialog::keyPressEvent(event);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // The date and time edits take Ctrl+Tab for a move between their sections; it turns the page here as
    // everywhere else in the dialog.
    if ((watched == DateEdit1 || watched == AdvSpinEdit1) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (tab && (key->modifiers() & Qt::ControlModifier)) {
            const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
            const int count = PageControl1->count();
            PageControl1->setCurrentIndex((PageControl1->currentIndex() + (back ? count - 1 : 1)) % count);
            return true;
        }
    }
    // The date is picked from the calendar, never typed.
    if (watched == DateEdit1 && FilterDateEditKey(*DateEdit1, *event)) return true;
    return QDialog::eventFilter(watched, event);
}

}  // namespace tarnwick
