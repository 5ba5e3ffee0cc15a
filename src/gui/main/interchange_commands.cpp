// The window's import and export of other programs' files, and what a save does when the base file
// was changed on disk by another program.
#include <QDate>
#include <QFile>
#include <QFileInfo>

#include "core/interchange/csv_records.h"
#include "core/interchange/imported_records.h"
#include "core/interchange/keepass_xml.h"
#include "core/security/secure_string.h"
#include "core/storage/catalogue.h"
#include "core/storage/file_identity.h"
#include "core/storage/file_io.h"
#include "gui/main/base_commands.h"
#include "gui/main/base_host.h"
#include "gui/platform/prompts.h"
#include "gui/platform/text.h"
#include "gui/tree/tree_model.h"

namespace tarnwick {

namespace {

// Each entry pairs a label with its patterns, separated by bars. The filter only narrows what the
// dialog lists: the format is decided later by IsXmlFile from the chosen name.
const QString kImportFilter = QStringLiteral(
    "CSV and KeePass 2 XML files (*.csv;*.xml)|*.csv;*.xml|CSV files (*.csv)|*.csv|KeePass 2 XML files "
    "(*.xml)|*.xml|All files (*.*)|*.*");
const QString kExportFilter =
    QStringLiteral("CSV files (*.csv)|*.csv|KeePass 2 XML files (*.xml)|*.xml|All files (*.*)|*.*");
const QString kExportWarning = QStringLiteral(
    "The exported file will hold every password of this base in the clear: anyone who can read the file "
    "can read them. Keep it safe and delete it when you are done.\n\nExport the base ?");

// encodeName gives the name in the bytes Qt itself uses for file names, so a name with accents
// reaches the core functions as the file the dialog showed.
std::filesystem::path PathOf(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// Only the part after the last dot counts, in either case: "a.b.XML" is XML, while "a.txt" or a
// name without an extension is handled as CSV.
bool IsXmlFile(const QString& path) {
    return QFileInfo(path).suffix().compare("xml", Qt::CaseInsensitive) == 0;
}

// The root of the open base: the tree's one node of kind base.
TNode* BaseRoot(const TNodeTree& tree) {
    for (int row = 0; row < tree.TopLevelCount(); ++row)
        if (tree.TopLevel(row)->Record.Kind == nkBase) return tree.TopLevel(row);
    return nullptr;
}

}  // namespace

// The file is parsed completely into a batch before the tree is touched, so a file that fails
// halfway leaves the open base as it was.
void TBaseCommands::ImportRecords() {
    if (host_.ProgramMode() != 1) return;
    host_.EndOpenEdit();
    TNode* root = BaseRoot(tree_);
    if (!root) return;
    TFileDialogRequest request;
    request.Title = "Import Records";
    request.Filter = kImportFilter;
    const QString source = prompts_.OpenFileName(host_.DialogParent(), request);
    if (source.isEmpty()) return;
    TImportBatch batch;
    try {
        std::string bytes = ReadWholeFile(PathOf(source));
        // The raw bytes may hold passwords in the clear, so they are wiped whether parsing
        // succeeds or throws. The rethrow hands the error to the outer handler, which shows it.
        try {
            batch = IsXmlFile(source) ? ReadKeePassXml(bytes) : ReadCsvRecords(bytes);
        } catch (...) {
            WipeString(bytes);
            throw;
        }
        WipeString(bytes);
    } catch (const std::exception& error) {
        ShowFailure("The file \"" + source + "\" could not be imported; nothing was added.", error);
        return;
    }
    const TImportSummary summary = AddImported(tree_, root, batch);
    // A file that yields neither records nor folders leaves the modified state alone, so the base
    // does not ask to be saved for nothing.
    if (summary.Records > 0 || summary.NewFolders > 0) {
        host_.ExpandNode(root);
        MarkModified();
        host_.RepaintTree();
    }
    prompts_.MessageBox(host_.DialogParent(), TMessageKind::Information,
                        ToQ(summary.Text()) + "\n\nThe records are not saved until you save the base.", mbOK);
}

void TBaseCommands::ExportRecords() {
    if (host_.ProgramMode() != 1) return;
    host_.EndOpenEdit();
    if (prompts_.MessageBox(host_.DialogParent(), TMessageKind::Warning, kExportWarning, mbYes | mbNo) !=
        mbYes)
        return;
    TFileDialogRequest request;
    request.Title = "Export Password Base";
    request.Filter = kExportFilter;
    request.DefaultExtension = "csv";
    request.ProposedPath = ToQ(base_.Name()) + ".csv";
    const QString target = prompts_.SaveFileName(host_.DialogParent(), request);
    if (target.isEmpty()) return;
    if (!ConfirmReplace(target)) return;
    // Declared outside the try so that the handler can still wipe whatever part of the export was
    // built before a failure.
    std::string text;
    std::size_t replaced = 0;
    try {
        // Checked before any text is built; being inside the try, a refusal is shown like any
        // other export failure and the target stays untouched.
        RequireNotProgramData(PathOf(target), programDir_);
        if (IsXmlFile(target))
            replaced = WriteKeePassXml(tree_, BaseRoot(tree_), base_.Name(), text);
        else
            WriteCsvRecords(tree_, BaseRoot(tree_), text);
        WritePrivateFileAtomic(PathOf(target), text);
    } catch (const std::exception& error) {
        WipeString(text);
        ShowFailure("The base could not be exported.", error);
        return;
    }
    WipeString(text);
    host_.ShowStatus("The base was exported to " + target + ", every password in the clear.");
    // Stays 0 for a CSV export, as only the XML writer counts replaced characters.
    if (replaced)
        prompts_.MessageBox(host_.DialogParent(), TMessageKind::Warning,
                            QString::number(replaced) +
                                " characters that XML cannot hold were written as the replacement character.",
                            mbOK);
}

void TBaseCommands::OfferReload() {
    // The message box runs its own event loop, and closing it makes the window active again, so
    // the flag keeps a second question from opening over the first. A base with unsaved changes is
    // passed over, since reading the file again would drop them.
    if (askingReload_ || host_.ProgramMode() != 1 || !base_.IsOpen() || base_.Modified()) return;
    const std::filesystem::path file = base_.File();
    TFileIdentity now;
    try {
        // Taken before the question, so a refusal is remembered for exactly the state asked about;
        // a later change has another identity and is asked about anew.
        now = CurrentIdentity(file);
    } catch (const std::exception&) {
        return;  // unreadable now: a save asks before it writes
    }
    if (!now.Exists || !base_.ChangedOnDisk() || now == reloadDeclined_) return;
    askingReload_ = true;
    const int answer = prompts_.MessageBox(host_.DialogParent(), TMessageKind::Confirmation,
                                           ToQ(kBaseChangedOnDisk) + "\n\nRead it again ?", mbYes | mbNo);
    askingReload_ = false;
    if (answer != mbYes) {
        reloadDeclined_ = now;
        return;
    }
    // Copied before LeaveBase, which wipes the base's own password. Reopen then needs mode 0 and a
    // listed catalogue, hence the order of the next calls.
    TWipedString password{std::string(base_.Password())};
    LeaveBase();
    host_.SetProgMode(0);
    ShowBases();
    Reopen(file, std::move(password));  // a failure is shown, and the catalogue stays
}

TSaveResult TBaseCommands::SaveOverChangedFile(TSaveResult refused) {
    const int answer = prompts_.Choose(host_.DialogParent(), TMessageKind::Warning, ToQ(kBaseChangedOnDisk),
                                       {"&Overwrite", "Save as a &new base", "&Cancel"});
    if (answer == 0) return ShowSaveResult(base_.Save(true));
    // The caller gets the refusal back, not a success, so it can tell that nothing was written.
    if (answer != 1) return refused;  // cancelled: the changes stay
    try {
        SaveAsNewBase();
    } catch (const std::exception& error) {
        return ShowSaveResult({TSaveError::WriteFailed, error.what()});
    }
    return ShowSaveResult({});
}

void TBaseCommands::SaveAsNewBase() {
    // users.dat as it is now: another program may have changed it since it was listed.
    TNodeTree catalogue;
    // Read into a local tree because tree_ holds the open base's records at this point.
    LoadBases(programDir_, catalogue);
    const QDate today = QDate::currentDate();
    // Month first and without leading zeros: a base named Work saved on 5 March becomes "Work
    // (conflict 3-5-" followed by the year and a closing bracket.
    const std::string name = base_.Name() + " (conflict " + std::to_string(today.month()) + "-" +
                             std::to_string(today.day()) + "-" + std::to_string(today.year()) + ")";
    // The new file and its users.dat entry together: a failed users.dat write leaves no unlisted file.
    base_.SaveAs(catalogue, programDir_, name);
    // Reached only when SaveAs did not throw, so the root keeps its old name after a failure. The
    // root's name carries quotation marks that the base's name does not.
    if (TNode* root = BaseRoot(tree_)) {
        root->Record.Name = "\"" + name + "\"";
        host_.TreeModel().NodeChanged(root);
    }
}

}  // namespace tarnwick
