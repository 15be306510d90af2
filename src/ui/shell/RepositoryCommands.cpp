// File > Publish to Repository..., File > Open from Repository... and Data > Test > Sign
// in Repository...: the department repository from the program's windows.
#include "model/DataDorvo.h"
#include "model/TestRecord.h"
#include "repository/Repository.h"
#include "storage/DataFile.h"
#include "storage/DataPacket.h"
#include "storage/IniFile.h"
#include "ui/shell/DorvoMain.h"
#include "ui/shell/RepositoryDialog.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Dorvo {

namespace {

// Both helpers below use this section and key, so the text written after one command is the text
// offered by the next.
const QString kSection = QStringLiteral("Repository");
const QString kKey = QStringLiteral("Database");

// The wait cursor for as long as the server is busy.
struct BusyCursor {
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. Tying the pair
    // to a scope also restores the cursor when an exception leaves the try block, which happens
    // before its handler shows a message box.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

// The user stopped a publish at its progress dialog.
struct PublishCancelled {};

// Shows the tests that stopped a publish, one row per conflict. It only informs: the caller
// returns afterwards without trying again.
void showConflicts(QWidget *parent, const QString &server, const std::vector<Repo::Conflict> &conflicts)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Dorvo"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *text = new QLabel(QStringLiteral("Nothing was published: these tests were changed in the repository at %1 since "
                                           "this file was last published to it or opened from it. Open them from the "
                                           "repository to see the changes.")
                                .arg(server),
                            &dialog);
    // The server text is inserted into the label, so plain text keeps characters such as < from
    // being read as markup.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto *list = new QTreeWidget(&dialog);
    list->setObjectName(QStringLiteral("TreeConflicts"));
    list->setRootIsDecorated(false);
    list->setHeaderLabels({QStringLiteral("Project"), QStringLiteral("Wall"), QStringLiteral("Test"),
                           QStringLiteral("Revision"), QStringLiteral("Changed by"), QStringLiteral("When")});
    // The six texts of a row follow the order of the header labels above; a column added to one
    // must be added to the other.
    for (const Repo::Conflict &c : conflicts)
        list->addTopLevelItem(new QTreeWidgetItem(
            {c.id.project, c.id.wall, c.id.test, QString::number(c.revision), c.author, c.at}));
    list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    list->setMinimumSize(620, 200);
    layout->addWidget(list);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    // Close has the reject role in a button box, so rejected is the signal that ends the dialog.
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.exec();
}

} // namespace

// The connection the user last gave, without a password; kept in settings.ini at once.
static QString rememberedServer(const QString &settingsPath)
{
    // An ini file that can't be read and a missing key both give an empty text, which leaves the
    // server box of the login dialog blank.
    IniFile ini;
    if (readIniFile(settingsPath, ini).status != IniRead::Status::Read)
        return {};
    return ini.value(kSection, kKey).value_or(QString());
}

static void rememberServer(const QString &settingsPath, const QString &server)
{
    IniFile ini;
    readIniFile(settingsPath, ini);
    // The password is taken out before the comparison and the write, so a connection text typed
    // with one is not stored with it.
    const QString saved = Repo::withoutPassword(server);
    // A server that has not changed causes no write. An empty text with no stored key counts as
    // unchanged too, because the missing key reads as empty here.
    if (ini.value(kSection, kKey).value_or(QString()) == saved)
        return;
    ini.setValue(kSection, kKey, saved);
    try {
        writeIniFile(settingsPath, ini);
    } catch (const DorvoError &) {
        // Only a convenience: the next command asks again.
    }
}

// Publishes in the order post, check, ask, connect, report. Each early return before the
// connection leaves the repository untouched, and the outcome ends in a conflict list, a message
// or an error box.
void TFormDorvoMain::MenuItemFilePublishClick()
{
    if (!postPending())
        return;
    // The login is asked for only when there is a writable data file with a name, since that name
    // is handed to the publish along with the table.
    if (file_->readOnly() || file_->fileName().isEmpty()) {
        prompter_->information(QStringLiteral("Only a data file (*.dorvo) can be published."));
        return;
    }
    const QString fileName = file_->fileName();
    const auto login = askRepositoryLogin(this, QStringLiteral("Publish to Repository"),
                                          QStringLiteral("Publish the tests of %1.").arg(QFileInfo(fileName).fileName()),
                                          rememberedServer(settingsPath()), false);
    if (!login)
        return;
    rememberServer(settingsPath(), login->server);
    // A range of 0 to 0 makes a busy indicator with no percentage; the first progress callback
    // sets the real maximum.
    QProgressDialog progress(QStringLiteral("Publishing to the repository..."), QStringLiteral("Cancel"), 0, 0, this);
    progress.setWindowTitle(QStringLiteral("Dorvo"));
    progress.setWindowModality(Qt::WindowModal);
    // The dialog stays hidden for work expected to take under half a second, so a quick publish
    // doesn't flash a window.
    progress.setMinimumDuration(500);
    // Result and server are declared outside the try because the messages after it need them,
    // while the connection and the wait cursor end with the block.
    Repo::PublishResult result;
    QString server;
    try {
        BusyCursor busy;
        Repo::Connection db(login->server, login->password);
        // The messages name the server as the connection reports it, not as typed: the box may be
        // left empty and the settings of the environment used.
        server = db.server();
        // The table is the file as last saved: a publish only reads it.
        result = Repo::publish(db, data_.ClientDataSetDorvo, fileName, false, [&](qint64 done, qint64 total) {
            // The publish runs on this thread, so the callback has to process events itself or a
            // click on Cancel would not arrive. Cancelling is then thrown out through the publish
            // call, as the callback returns no value that could stop it.
            progress.setMaximum(static_cast<int>(total));
            progress.setValue(static_cast<int>(done));
            QApplication::processEvents();
            if (progress.wasCanceled())
                throw PublishCancelled{};
        });
    } catch (const PublishCancelled &) {
        // The progress dialog is closed before the message box opens, here and on the other ways
        // out, so the two are not on screen together.
        progress.close();
        prompter_->information(QStringLiteral("Nothing was published."));
        return;
    } catch (const DorvoError &e) {
        progress.close();
        prompter_->error(e.message());
        return;
    }
    progress.close();
    // Conflicts come back as a result and not as an exception, so they are tested before the
    // success message.
    if (!result.conflicts.empty()) {
        showConflicts(this, server, result.conflicts);
        return;
    }
    prompter_->information(QStringLiteral("Published %1 test(s) to %2; %3 unchanged.")
                               .arg(result.published)
                               .arg(server)
                               .arg(result.unchanged));
    // A failure to write the local state file is told apart from a failed publish: the tests are
    // already in the repository, so the success message comes first.
    if (!result.stateError.isEmpty())
        prompter_->error(QStringLiteral("The publish is done, but %1 could not be written:\n%2")
                             .arg(Repo::stateFilePath(), result.stateError));
}

// Pulls into a data module of its own, asks for a file name, writes the file and opens it. Until
// the name is chosen the open file is not touched, and a failed pull or a cancelled file dialog
// leaves it open as it was.
void TFormDorvoMain::MenuItemFileOpenFromRepositoryClick()
{
    if (!postPending())
        return;
    const auto login = askRepositoryLogin(this, QStringLiteral("Open from Repository"),
                                          QStringLiteral("Write the current revision of every test in the repository to "
                                                         "a data file and open it."),
                                          rememberedServer(settingsPath()), false);
    if (!login)
        return;
    rememberServer(settingsPath(), login->server);
    // This module is separate from data_, so the rows from the server don't mix with those of the
    // open file.
    TDataModuleDorvo pulled;
    Repo::PullResult result;
    try {
        BusyCursor busy;
        Repo::Connection db(login->server, login->password);
        result = Repo::pull(db, pulled.ClientDataSetDorvo, std::nullopt, std::nullopt);
    } catch (const DorvoError &e) {
        prompter_->error(e.message());
        return;
    }
    FileDialogSpec spec;
    spec.title = QStringLiteral("Open from Repository");
    spec.okButton = QStringLiteral("Save");
    spec.filters = {QStringLiteral("Dorvo Files (*.dorvo)")};
    spec.defaultSuffix = QStringLiteral("dorvo");
    spec.confirmOverwrite = true;
    spec.fileName = QStringLiteral("repository.dorvo");
    // The name is asked for after the pull, so nobody picks a file for a download that then fails.
    // An empty path means cancelled, and the pulled rows are dropped.
    const QString path = prompter_->saveFileName(spec);
    if (path.isEmpty())
        return;
    // The open file is written over only once it is closed.
    if (!file_->fileName().isEmpty() && QFileInfo(file_->fileName()) == QFileInfo(path))
        file_->closeFile();
    try {
        BusyCursor busy;
        // The data file is written before its state, so a failed write does not record revisions
        // for a file that was not produced.
        DataPacket::writeFile(pulled.ClientDataSetDorvo, path);
        Repo::storeFileState(path, result.state);
    } catch (const DorvoError &e) {
        prompter_->error(e.message());
        return;
    }
    // This closes an open file other than the chosen one; the close further up covers only the
    // case where both are the same file.
    file_->closeFile();
    file_->openDataFile(path, true);
}

// Signs the test of the current row. The signature is made in the repository first and then added
// to the local state of the open file, if that state holds the same revision.
void TFormDorvoMain::MenuItemDataTestSignInRepositoryClick()
{
    if (!postPending())
        return;
    Table &table = data_.ClientDataSetDorvo;
    if (!table.hasCurrent() || table.asString(QStringLiteral("TestID")).isEmpty())
        return;
    // The three key fields are copied before the dialog opens, so the question, the search for the
    // row, the signing and the final message all speak of the same test.
    const QString project = table.asString(QStringLiteral("ProjectShortName"));
    const QString wall = table.asString(QStringLiteral("WallID"));
    const QString test = table.asString(QStringLiteral("TestID"));
    const auto login = askRepositoryLogin(this, QStringLiteral("Sign in Repository"),
                                          QStringLiteral("Sign test %1 of wall %2 as it stands in the repository.").arg(test, wall),
                                          rememberedServer(settingsPath()), true);
    if (!login)
        return;
    rememberServer(settingsPath(), login->server);
    Repo::SignResult signedAs;
    try {
        BusyCursor busy;
        Repo::Connection db(login->server, login->password);
        // The test's stored fields as the file holds them.
        const Schema &schema = table.schema();
        const TestFields &t = testFields();
        const auto textOf = [&](const Row *row, int f) { return row->stored().text[static_cast<size_t>(schema.field(f).slot)]; };
        // Stays empty when no row has the three keys, and the signing is then called without a
        // hash. The loop has no early exit, so with several matching rows the last one decides.
        std::optional<QString> hash;
        for (const Row *row : table.rowsInOrder(std::vector<int>{}))
            if (textOf(row, t.ProjectShortName) == project && textOf(row, t.WallID) == wall && textOf(row, t.TestID) == test)
                hash = Repo::contentHash(schema, row->stored());
        signedAs = Repo::sign(db, wall, test, project, login->role, hash);
        // The report of this file prints the signature from now on.
        if (!file_->fileName().isEmpty()) {
            // The signature is added only if the state knows this test at the signed revision. If
            // the file was taken at revision 3 and revision 4 was signed, the state stays as it
            // is. The contains test comes first because the subscript would insert an entry for an
            // unknown key.
            Repo::FileState state = Repo::loadFileState(file_->fileName());
            const QString key = Repo::testKey(project, wall, test);
            if (state.tests.contains(key) && state.tests[key].revision == signedAs.revision) {
                state.tests[key].signatures.push_back(signedAs.signature);
                Repo::storeFileState(file_->fileName(), state);
            }
        }
    } catch (const DorvoError &e) {
        prompter_->error(e.message());
        return;
    }
    // The revision fills %1, and the call with five texts fills %2 to %6 in a single pass, so a
    // percent sign inside a name is not taken for a placeholder.
    prompter_->information(QStringLiteral("Signed revision %1 of test %2 of wall %3 as %4 (%5, %6).")
                               .arg(signedAs.revision)
                               .arg(test, wall, signedAs.signature.role, signedAs.signature.signer, signedAs.signature.at));
}

} // namespace Dorvo
