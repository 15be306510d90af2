// The project dialog driven as a user would: typed keys, OK and Cancel.
#include "DialogFixture.h"
#include "ui/navigation/NavigatorProject.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace Dorvo;
using namespace Dorvo::Test;

namespace {
// Empty wall and test IDs make a placeholder, the record that stands for a project without tests.
Fields rec(const QString &project, const QString &id, const QString &wall, const QString &test,
           const QString &description = QStringLiteral("Route 880 widening"))
{
    return {{"ProjectShortName", project}, {"ProjectID", id}, {"ProjectDescription", description},
            {"WallID", wall},             {"WallName", "Wall " + wall}, {"TestID", test}};
}

// Two projects: 04-1A234 with two walls and three tests, 07-2B345 with one test.
std::vector<Fields> twoProjects()
{
    // A project ID starts with the two district digits: 0412345678 is district 04 and 12345678.
    // A_001 occurs in both projects, so a test ID alone does not name a record.
    return {rec("04-1A234", "0412345678", "01E-0001", "A_001"), rec("04-1A234", "0412345678", "01E-0001", "A_002"),
            rec("04-1A234", "0412345678", "01E-0002", "B_001"),
            rec("07-2B345", "0700000001", "04E-0001", "A_001", "Bridge approach")};
}
} // namespace

// Each test opens a file with make, chooses the mode with prepare or execute, works the controls
// and then compares messages, navigator, table and disk. The mode is not part of make because it
// differs by test and one test expects it to be refused.
class TestDialogProject : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DialogFixture> f;
    // Each record on disk with its project ID, sorted.
    QStringList projectIds() const
    {
        // Both lists are in file order, so equal positions belong to the same record. They are
        // joined before sorting, since sorting each alone would break the pairs. An entry reads
        // "07-2B345/04E-0001/A_001=0700000001".
        const QStringList ids = f->onDisk(), pids = f->onDisk("ProjectID");
        QStringList out;
        for (int i = 0; i < ids.size(); ++i)
            out << ids[i] + u'=' + pids.value(i);
        out.sort();
        return out;
    }

    std::unique_ptr<TFormNavigatorProject> dlg;

    // Without a project name the navigator stays where opening the file put it. A file without
    // records needs this, as there is no project to select.
    void make(const std::vector<Fields> &records, const QString &project = QString())
    {
        f = std::make_unique<DialogFixture>();
        f->open(records, project);
        dlg = std::make_unique<TFormNavigatorProject>(f->data, *f->file, f->prompter, f->hooks);
    }
    // Fills the New/Edit controls as typed keys.
    void fill(int district, const QString &shortName, const QString &description, const QString &projectId)
    {
        // The index is one below the district number: 3 is "04", 6 is "07" and 10 is "11"; -1
        // chooses none.
        dlg->ComboBoxDistrict->setCurrentIndex(district);
        // Typed keys go into the text already there, and in Edit mode the controls start with the
        // old values, so each edit is emptied first.
        dlg->EditShortName->clear();
        QTest::keyClicks(dlg->EditShortName, shortName);
        dlg->EditDescription->clear();
        QTest::keyClicks(dlg->EditDescription, description);
        dlg->EditProjectID->clear();
        QTest::keyClicks(dlg->EditProjectID, projectId);
    }

private slots:
    void init() { f.reset(); dlg.reset(); }

    void typedKeys()
    {
        make(twoProjects(), "04-1A234");
        QVERIFY(dlg->prepare("New Project"));
        // The steps below depend on focus moving between edits, which needs an active window.
        QVERIFY(showActive(dlg.get()));
        dlg->EditShortName->setFocus();
        // Seven keys leave five characters: the hyphen and the blank are dropped and the letters
        // become capitals.
        QTest::keyClicks(dlg->EditShortName, "1a- 2b3");
        QCOMPARE(dlg->EditShortName->text(), QString("1A2B3"));
        dlg->EditProjectID->setFocus();
        // Digits alone get through, so of these four keys "42" remains.
        QTest::keyClicks(dlg->EditProjectID, "4x2.");
        QCOMPARE(dlg->EditProjectID->text(), QString("42"));
        // Leaving rewrites with eight digits; Escape in the edit brings back the text it had on entry.
        dlg->EditDescription->setFocus();
        QCOMPARE(dlg->EditProjectID->text(), QString("00000042"));
        QTest::keyClicks(dlg->EditDescription, "abc");
        QTest::keyClick(dlg->EditDescription, Qt::Key_Escape);
        QCOMPARE(dlg->EditDescription->text(), QString());
        // A QDialog closes on Escape by default, so this shows that the edit used the key up
        // itself.
        QVERIFY(dlg->isVisible());
        // Enter moves on and does not press OK.
        QTest::keyClick(dlg->EditDescription, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), dlg->EditProjectID);
        // The district part shown with the project ID has to follow the combo box at once, without
        // OK.
        dlg->ComboBoxDistrict->setCurrentIndex(6);
        QCOMPARE(dlg->LabelProjectIDDistrict->text(), QString("07"));
        dialogScreenshot(dlg.get(), "project-new");
    }

    void validation_data()
    {
        QTest::addColumn<int>("district");
        QTest::addColumn<QString>("shortName");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("projectId");
        QTest::addColumn<QString>("pasted"); // text put into the project-ID edit by other means than typing
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("control");
        // Each row breaks one rule and keeps the other inputs valid, so the message and the marked
        // control have one possible cause.
        QTest::newRow("no district") << -1 << "1A2B3" << "Desc" << "42" << "" << "Select a District." << "ComboBoxDistrict";
        QTest::newRow("short contract") << 3 << "1A2B" << "Desc" << "42" << "" << "Contract No. must be 5 digits/letters."
                                        << "EditShortName";
        QTest::newRow("no description") << 3 << "1A2B3" << "" << "42" << "" << "Enter Description." << "EditDescription";
        // The ID edit has to be empty to fail by typing: a short number such as 42 is no error, as
        // it is filled up with zeros to 00000042.
        QTest::newRow("no project id") << 3 << "1A2B3" << "Desc" << "" << "" << "Project ID must be 8 digits."
                                       << "EditProjectID";
        QTest::newRow("pasted letters") << 3 << "1A2B3" << "Desc" << "" << "12ab" << "Project ID must be 8 digits."
                                        << "EditProjectID";
        // The blank inside "1 2" must not be skipped or filled up; anything but digits is refused.
        QTest::newRow("pasted blanks") << 3 << "1A2B3" << "Desc" << "" << "1 2" << "Project ID must be 8 digits."
                                       << "EditProjectID";
    }
    void validation()
    {
        QFETCH(int, district);
        QFETCH(QString, shortName);
        QFETCH(QString, description);
        QFETCH(QString, projectId);
        QFETCH(QString, pasted);
        QFETCH(QString, message);
        QFETCH(QString, control);
        make(twoProjects(), "04-1A234");
        // Raw bytes are compared, so even a save of unchanged records that came out differently
        // would be noticed.
        const QByteArray before = f->fileBytes();
        QVERIFY(dlg->prepare("New Project"));
        QVERIFY(showActive(dlg.get()));
        fill(district, shortName, description, projectId);
        // Has to come after fill, which clears and types into this same edit.
        if (!pasted.isEmpty())
            dlg->EditProjectID->setText(pasted);
        QTest::mouseClick(dlg->ButtonOK, Qt::LeftButton);
        QCOMPARE(f->prompter.infos, QStringList{message});
        QVERIFY(dlg->isVisible());
        // The control is found by its object name, so the names in the data rows have to match the
        // ones the dialog sets.
        auto *bad = dlg->findChild<QWidget *>(control);
        QVERIFY(dlg->PaintBoxNewEdit->marked(bad));
        QCOMPARE(QApplication::focusWidget(), bad);
        QCOMPARE(f->fileBytes(), before);
        if (QTest::currentDataTag() == QByteArray("no description"))
            dialogScreenshot(dlg.get(), "project-error-frame");
        // The next OK erases the frame first.
        fill(3, "1A2B3", "Desc", "42");
        f->prompter.infos.clear();
        // The input is valid by now, so OK draws no new frame, and any mark still there would be
        // the old one.
        QTest::mouseClick(dlg->ButtonOK, Qt::LeftButton);
        QVERIFY(!dlg->PaintBoxNewEdit->anyMarked());
    }

    void newProjectPlaceholder()
    {
        make(twoProjects(), "04-1A234");
        QVERIFY(dlg->prepare("New Project"));
        dlg->show();
        // Index 6 gives district 07, the letters become capitals and 42 is filled up: the new keys
        // are 07-3C4D5 and 0700000042.
        fill(6, "3c4d5", "Seawall", "42");
        QTest::mouseClick(dlg->ButtonOK, Qt::LeftButton);
        QCOMPARE(f->prompter.infos, QStringList());
        QVERIFY(!dlg->isVisible());
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        // The placeholder has neither wall nor test, hence the two slashes with nothing after
        // them.
        QVERIFY(f->onDisk().contains("07-3C4D5//"));
        // The four records from before plus the placeholder.
        QCOMPARE(f->onDisk().size(), 5);
        // The navigator now shows the new project, with no wall: its placeholder is current.
        QCOMPARE(f->file->navigator().project(), QString("07-3C4D5"));
        QVERIFY(f->file->navigator().walls().isEmpty());
        QCOMPARE(f->current("ProjectID"), QString("0700000042"));
        QCOMPARE(f->current("ProjectDescription"), QString("Seawall"));
        QVERIFY(f->reselected > 0 && f->shell > 0 && f->allRecords > 0);
    }

    void firstProjectOfANewFile()
    {
        make({});
        // An empty file has no current project to edit, so prepare refuses; the same dialog can
        // still be prepared for a new one.
        QVERIFY(!dlg->prepare("Edit Project"));
        QVERIFY(dlg->prepare("New Project"));
        dlg->show();
        // Index 0 is district 01, and the typed 1 becomes 00000001, which gives the ID 0100000001.
        fill(0, "00001", "First", "1");
        QTest::mouseClick(dlg->ButtonOK, Qt::LeftButton);
        QCOMPARE(f->prompter.infos, QStringList());
        QCOMPARE(f->onDisk(), QStringList{"01-00001//"});
        QCOMPARE(f->file->navigator().projects(), QStringList{"01-00001"});
        QCOMPARE(f->current("ProjectID"), QString("0100000001"));
    }

    void duplicateKeys_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("district");
        QTest::addColumn<QString>("shortName");
        QTest::addColumn<QString>("projectId");
        QTest::addColumn<QString>("message");
        QTest::newRow("new, short name") << "New Project" << 3 << "1A234" << "99" << "Project EA 04-1A234 is already in the database.";
        // The short name 07-9Z999 is free, but district 07 and 00000001 together make the ID that
        // 07-2B345 has.
        QTest::newRow("new, project id") << "New Project" << 6 << "9Z999" << "00000001" << "Project ID 0700000001 is already in the database.";
        // Editing 04-1A234 into the name of the other project. Its ID would become 0712345678,
        // which is free, so the name alone clashes.
        QTest::newRow("edit, short name") << "Edit Project" << 6 << "2B345" << "12345678" << "Project EA 07-2B345 is already in the database.";
        // The project keeps its own short name, which must not count as a clash with itself. The
        // ID 0400000001 belongs to the extra record 04-5E555 added in the test.
        QTest::newRow("edit, project id") << "Edit Project" << 3 << "1A234" << "00000001" << "Project ID 0400000001 is already in the database."
                                                                                         ;
    }
    void duplicateKeys()
    {
        QFETCH(QString, mode);
        QFETCH(int, district);
        QFETCH(QString, shortName);
        QFETCH(QString, projectId);
        QFETCH(QString, message);
        // The other project is not visible through the navigator's filter: the search covers the whole file.
        std::vector<Fields> records = twoProjects();
        records.push_back(rec("04-5E555", "0400000001", "", ""));
        make(records, "04-1A234");
        const QByteArray before = f->fileBytes();
        QVERIFY(dlg->prepare(mode));
        dlg->show();
        fill(district, shortName, "Desc", projectId);
        QTest::mouseClick(dlg->ButtonOK, Qt::LeftButton);
        QCOMPARE(f->prompter.infos, QStringList{message});
        QVERIFY(dlg->isVisible());
        // A frame marks a badly filled control; here every control is well filled and the clash is
        // with another project, so none is drawn.
        QVERIFY(!dlg->PaintBoxNewEdit->anyMarked());
        QCOMPARE(f->fileBytes(), before);
        // The search came back to the record the navigator was on, filter included.
        QCOMPARE(f->current("ProjectShortName"), QString("04-1A234"));
        QVERIFY(f->data.ClientDataSetDorvo.filtered());
    }

    void editShowsOldValues()
    {
        make(twoProjects(), "04-1A234");
        QVERIFY(dlg->prepare("Edit Project"));
        QCOMPARE(dlg->ComboBoxDistrict->currentText(), QString("04"));
        QCOMPARE(dlg->LabelProjectIDDistrict->text(), QString("04"));
        QCOMPARE(dlg->EditShortName->text(), QString("1A234"));
        QCOMPARE(dlg->EditDescription->text(), QString("Route 880 widening"));
        QCOMPARE(dlg->EditProjectID->text(), QString("12345678"));
        // isVisibleTo tells which panel would show with the dialog, which is not on screen yet;
        // isVisible would be false for both.
        QVERIFY(dlg->PanelNewEdit->isVisibleTo(dlg.get()) && !dlg->PanelDelete->isVisibleTo(dlg.get()));
        dlg->show();
        dialogScreenshot(dlg.get(), "project-edit");
        // OK with nothing changed is answered with a message, and the dialog stays open.
        QTest::mouseClick(dlg->ButtonOK, Qt::LeftButton);
        QCOMPARE(f->prompter.infos, QStringList{"Data has not changed."});
        QVERIFY(dlg->isVisible());
    }

    void editDistrictRenamesEveryRecord()
    {
        make(twoProjects(), "04-1A234");
        // Starts on the second wall, so that finding 01E-0001 selected afterwards shows the
        // navigator went to the first wall.
        f->select("04-1A234", "01E-0002");
        QVERIFY(dlg->prepare("Edit Project"));
        dlg->show();
        dlg->ComboBoxDistrict->setCurrentIndex(10); // "11"
        // Both keys begin with the district, so this one change turns 04-1A234 into 11-1A234 and
        // 0412345678 into 1112345678, in the records of both walls.
        QTest::mouseClick(dlg->ButtonOK, Qt::LeftButton);
        QCOMPARE(f->prompter.infos, QStringList());
        QVERIFY(!dlg->isVisible());
        // In memory the renamed records stay ahead of 07-2B345. The disk list below is sorted by
        // text, which puts 07 first.
        const QStringList expected = {"11-1A234/01E-0001/A_001", "11-1A234/01E-0001/A_002", "11-1A234/01E-0002/B_001",
                                      "07-2B345/04E-0001/A_001"};
        // The save writes the working order; the records keep their file order.
        QCOMPARE(projectIds(), (QStringList{"07-2B345/04E-0001/A_001=0700000001", "11-1A234/01E-0001/A_001=1112345678",
                                            "11-1A234/01E-0001/A_002=1112345678", "11-1A234/01E-0002/B_001=1112345678"}));
        QCOMPARE(f->inMemory(), expected);
        // The navigator reselects the renamed project and its first wall; the working order is back.
        QCOMPARE(f->file->navigator().project(), QString("11-1A234"));
        QCOMPARE(f->file->navigator().wall(), QString("01E-0001"));
        QCOMPARE(f->data.ClientDataSetDorvo.indexFieldNames(), QString("TestID;TestSubject;TestType;"));
        QVERIFY(f->allRecords > 0);
    }

    void editProjectIdOnly()
    {
        make(twoProjects(), "07-2B345");
        QVERIFY(dlg->prepare("Edit Project"));
        dlg->show();
        dlg->EditProjectID->setText("");
        // The typed 5 becomes 00000005 behind district 07. The records of the other project have
        // to keep their ID.
        QTest::keyClicks(dlg->EditProjectID, "5");
        QTest::mouseClick(dlg->ButtonOK, Qt::LeftButton);
        QVERIFY(!dlg->isVisible());
        QCOMPARE(projectIds(), (QStringList{"04-1A234/01E-0001/A_001=0412345678", "04-1A234/01E-0001/A_002=0412345678",
                                            "04-1A234/01E-0002/B_001=0412345678", "07-2B345/04E-0001/A_001=0700000005"}));
    }

    void failedSaveKeepsTheRenameUnsaved()
    {
        make(twoProjects(), "04-1A234");
        // Taken before the rename, to show later that the failed save left the file with its old
        // records.
        const QStringList disk = f->onDisk();
        QVERIFY(dlg->prepare("Edit Project"));
        dlg->show();
        dlg->ComboBoxDistrict->setCurrentIndex(10);
        f->failPost(1); // the rename's one save finds the disk full
        QTest::mouseClick(dlg->ButtonOK, Qt::LeftButton);
        // One message for three renamed records, as they share a single save.
        QCOMPARE(f->prompter.errors.size(), 1);
        QVERIFY(f->prompter.errors[0].startsWith("Cannot write file \"" + f->path + "\". No space left on device"));
        QVERIFY(f->prompter.errors[0].contains("does not hold it yet"));
        // The rename holds in every record and view; the file as it was, marked not saved.
        QVERIFY(!dlg->isVisible());
        QCOMPARE(f->onDisk(), disk);
        // filter() keeps the entries that contain the text, so a size of 0 means that no record
        // still has the old name.
        QCOMPARE(f->inMemory().filter("04-1A234").size(), 0);
        QCOMPARE(f->file->navigator().project(), QString("11-1A234"));
        QVERIFY(f->file->caption().endsWith(" (not saved)"));
        // The next action writes it all.
        f->failPost(0);
        Table &t = f->data.ClientDataSetDorvo;
        // A small change to one record is enough: its save writes the whole table, so the rename
        // held back earlier reaches the disk too.
        QVERIFY(f->data.commit([&] {
            t.edit();
            t.setString("TestComments", "Rained all day");
            t.post();
        }).ok);
        // Both sides are sorted, because the file may be written in another order than the table
        // keeps.
        QCOMPARE(f->onDiskSorted(), [this] { QStringList l = f->inMemory(); l.sort(); return l; }());
        QVERIFY(!f->file->caption().endsWith(" (not saved)"));
    }

    void deleteProject_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("cancel") << false;
        QTest::newRow("ok") << true;
    }
    void deleteProject()
    {
        QFETCH(bool, answer);
        make(twoProjects(), "04-1A234");
        const QByteArray before = f->fileBytes();
        QVERIFY(dlg->prepare("Delete Project"));
        QCOMPARE(dlg->LabelDeleteShortName->text(), QString("04-1A234"));
        QCOMPARE(dlg->LabelDeleteDescription->text(), QString("Route 880 widening"));
        // Delete mode shows the ID in full with its district digits, where Edit mode splits it
        // into label and edit.
        QCOMPARE(dlg->LabelDeleteProjectID->text(), QString("0412345678"));
        dlg->show();
        dialogScreenshot(dlg.get(), "project-delete");
        f->prompter.answers = {answer};
        QTest::mouseClick(dlg->ButtonOK, Qt::LeftButton);
        QCOMPARE(f->prompter.questions, QStringList{"Delete Project 04-1A234?"});
        // After Cancel the dialog stays and the file keeps its bytes; what follows holds for OK
        // alone.
        if (!answer) {
            QVERIFY(dlg->isVisible());
            QCOMPARE(f->fileBytes(), before);
            return;
        }
        QVERIFY(!dlg->isVisible());
        // All three records of the project go, on both walls, not just those of the selected wall.
        QCOMPARE(f->onDisk(), QStringList{"07-2B345/04E-0001/A_001"});
        // With its project gone, the navigator has to move to the one that is left and make its
        // test current.
        QCOMPARE(f->file->navigator().project(), QString("07-2B345"));
        QCOMPARE(f->current("TestID"), QString("A_001"));
        QVERIFY(f->plots > 0);
    }

    void deleteOnlyProjectLeavesEmptyFile()
    {
        make({rec("04-1A234", "0412345678", "01E-0001", "A_001")}, "04-1A234");
        QVERIFY(dlg->prepare("Delete Project"));
        f->prompter.answers = {true};
        // The handler is called directly, as nothing here depends on a visible dialog or on focus.
        dlg->ButtonOKClick();
        // The file is read again here, so deleting the last record has to leave a readable file
        // with no records.
        QCOMPARE(f->onDisk(), QStringList());
        QVERIFY(f->data.ClientDataSetDorvo.isEmpty());
        QVERIFY(f->file->navigator().projects().isEmpty());
    }

    void executeRunsModally()
    {
        make(twoProjects(), "04-1A234");
        // execute blocks in its own event loop, so the input is queued before the call. The zero
        // timer fires once that loop runs, and its click on OK lets execute return.
        QTimer::singleShot(0, this, [this] {
            fill(0, "ZZ999", "Modal", "1");
            dlg->ButtonOK->click();
        });
        // True stands for a dialog closed by a successful OK.
        QVERIFY(dlg->execute("New Project"));
        QCOMPARE(dlg->windowTitle(), QString("New Project"));
        QVERIFY(f->onDisk().contains("01-ZZ999//"));
        // Captions of other dialogs and a missing current project do nothing.
        QVERIFY(!dlg->execute("New Wall"));
    }
};

QTEST_MAIN(TestDialogProject)
#include "tst_dialog_project.moc"
