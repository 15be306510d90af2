// The test dialog: new, renamed and deleted tests of the navigator's wall.
#include "DialogFixture.h"
#include "ui/navigation/NavigatorTest.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace Dorvo;
using namespace Dorvo::Test;

namespace {
// An empty test ID also blanks TestSubject, so rec("01E-0002", "") gives a wall's placeholder:
// project and wall fields filled in, no test. WallName is built from the wall ID, which lets a
// test tell which wall a record's fields were taken from.
Fields rec(const QString &wall, const QString &test)
{
    return {{"ProjectShortName", "04-1A234"}, {"ProjectID", "0412345678"}, {"ProjectDescription", "Route 880"},
            {"WallID", wall},                {"WallName", "Wall " + wall},  {"WallPostMile", "ALA-880-R012.34"},
            {"WallBegNorthing", "2110000.25"}, {"TestID", test},           {"TestSubject", test.isEmpty() ? "" : "Soil Nail"}};
}
} // namespace

// Each test builds its fixture and dialog through make(), then calls prepare() with a mode text.
// Those that go on press OK and compare three things: the messages caught by the prompter, the
// records on disk, and the current record or navigator selection. The prompter also supplies the
// answers to delete questions, so these have to be set before OK is pressed.
class TestDialogTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DialogFixture> f;
    std::unique_ptr<TFormNavigatorTest> dlg;

    // The wall given here is the one the dialog works on. The project is fixed and must match the
    // ProjectShortName that rec() writes.
    void make(const std::vector<Fields> &records, const QString &wall)
    {
        f = std::make_unique<DialogFixture>();
        f->open(records, "04-1A234", wall);
        dlg = std::make_unique<TFormNavigatorTest>(f->data, *f->file, f->prompter, f->hooks);
    }
    // The prefix is an index into the letter list: 0 is A, 2 is C, 25 is Z, and -1 selects
    // nothing. The number is sent as key events, so the edit's own key handling takes part, which
    // setText would bypass.
    void enter(int prefix, const QString &number)
    {
        dlg->ComboBoxIdentificationPrefix->setCurrentIndex(prefix);
        dlg->EditIdentificationNumber->clear();
        QTest::keyClicks(dlg->EditIdentificationNumber, number);
    }

private slots:
    void init() { f.reset(); dlg.reset(); }

    // Typed text goes in through enter(); pasted text, when there is some, replaces it by setText
    // and so reaches OK without passing the key handling. Letters typed must end in the same
    // message as an empty number.
    void validation_data()
    {
        QTest::addColumn<int>("prefix");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("control");
        QTest::newRow("no prefix") << -1 << "7" << "" << "Select prefix." << "ComboBoxIdentificationPrefix";
        QTest::newRow("no number") << 0 << "" << "" << "Enter a one to three digit number." << "EditIdentificationNumber";
        QTest::newRow("letters typed") << 0 << "ab" << "" << "Enter a one to three digit number." << "EditIdentificationNumber";
        QTest::newRow("pasted") << 0 << "" << "1x" << "Enter a one to three digit number." << "EditIdentificationNumber";
    }
    void validation()
    {
        QFETCH(int, prefix);
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        QFETCH(QString, message);
        QFETCH(QString, control);
        make({rec("01E-0001", "A_001")}, "01E-0001");
        // Taken before the dialog does anything, so that a refused entry can be shown to leave the
        // file the same byte for byte.
        const QByteArray before = f->fileBytes();
        QVERIFY(dlg->prepare("New Test"));
        // The focus check below needs an active window, since Qt reports no focus widget
        // otherwise.
        QVERIFY(showActive(dlg.get()));
        enter(prefix, typed);
        // Must follow enter(), which clears the edit.
        if (!pasted.isEmpty())
            dlg->EditIdentificationNumber->setText(pasted);
        QTest::mouseClick(dlg->ButtonOK, Qt::LeftButton);
        // Comparing the whole list also fails on a second message.
        QCOMPARE(f->prompter.infos, QStringList{message});
        // The lookup goes by objectName, so the names in the data rows must match those set in the
        // dialog.
        QWidget *bad = dlg->findChild<QWidget *>(control);
        QVERIFY(dlg->PaintBoxNewEdit->marked(bad));
        QCOMPARE(QApplication::focusWidget(), bad);
        QVERIFY(dlg->isVisible());
        QCOMPARE(f->fileBytes(), before);
        // The tag is a C string; wrapping one side in QByteArray compares the text and not the
        // pointers.
        if (QTest::currentDataTag() == QByteArray("no prefix"))
            dialogScreenshot(dlg.get(), "test-error-frame");
    }

    void firstTestFillsWallPlaceholder()
    {
        make({rec("01E-0001", "A_001"), rec("01E-0002", "")}, "01E-0002");
        QVERIFY(dlg->prepare("New Test"));
        QVERIFY(showActive(dlg.get()));
        dialogScreenshot(dlg.get(), "test-new");
        enter(1, "7");
        QTest::mouseClick(dlg->ButtonOK, Qt::LeftButton);
        QCOMPARE(f->prompter.infos, QStringList());
        QVERIFY(!dlg->isVisible());
        // Still two records: the blank one of 01E-0002 was filled in, not joined by a third.
        // Prefix index 1 and "7" become B_007, padded to three digits.
        QCOMPARE(f->onDiskSorted(), (QStringList{"04-1A234/01E-0001/A_001", "04-1A234/01E-0002/B_007"}));
        QCOMPARE(f->current("TestID"), QString("B_007"));
        QCOMPARE(f->file->navigator().wall(), QString("01E-0002"));
    }

    void newTestCarriesProjectAndWall()
    {
        make({rec("01E-0001", "A_001"), rec("01E-0002", "A_002")}, "01E-0001");
        QVERIFY(dlg->prepare("New Test"));
        dlg->show();
        // The same ID on another wall is no conflict.
        enter(0, "2");
        QTest::mouseClick(dlg->ButtonOK, Qt::LeftButton);
        QCOMPARE(f->prompter.infos, QStringList());
        // Wall 01E-0001 already had a test, so here a record is added.
        QCOMPARE(f->onDisk().size(), 3);
        QVERIFY(f->onDisk().contains("04-1A234/01E-0001/A_002"));
        QCOMPARE(f->current("TestID"), QString("A_002"));
        QCOMPARE(f->current("WallName"), QString("Wall 01E-0001"));
        QCOMPARE(f->current("WallBegNorthing"), QString("2110000.25"));
        QCOMPARE(f->current("ProjectDescription"), QString("Route 880"));
        // Nothing of the test it was made beside.
        QCOMPARE(f->current("TestSubject"), QString());
        // The data set holds the current wall's two tests, while the file holds three records.
        QCOMPARE(f->data.ClientDataSetDorvo.recordCount(), 2);
    }

    void duplicateId_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("new") << "New Test";
        QTest::newRow("edit") << "Edit Test";
    }
    // The dialog starts from A_001 and asks for C_010, the wall's other test. In edit mode the
    // clash is therefore with another record and not with the ID being edited.
    void duplicateId()
    {
        QFETCH(QString, mode);
        make({rec("01E-0001", "A_001"), rec("01E-0001", "C_010")}, "01E-0001");
        const QByteArray before = f->fileBytes();
        QVERIFY(dlg->prepare(mode));
        dlg->show();
        enter(2, "10");
        QTest::mouseClick(dlg->ButtonOK, Qt::LeftButton);
        QCOMPARE(f->prompter.infos, QStringList{"TestID Number C_010 is already in use for this wall."});
        QVERIFY(dlg->isVisible());
        QCOMPARE(f->fileBytes(), before);
        QCOMPARE(f->current("TestID"), QString("A_001"));
    }

    void editRenames()
    {
        make({rec("01E-0001", "A_001"), rec("01E-0001", "A_002")}, "01E-0001");
        QVERIFY(dlg->prepare("Edit Test"));
        QCOMPARE(dlg->ComboBoxIdentificationPrefix->currentText(), QString("A"));
        QCOMPARE(dlg->EditIdentificationNumber->text(), QString("001"));
        dlg->show();
        dialogScreenshot(dlg.get(), "test-edit");
        QTest::mouseClick(dlg->ButtonOK, Qt::LeftButton);
        QCOMPARE(f->prompter.infos, QStringList{"Data has not changed."});
        // Messages pile up in the prompter, so the first one has to go before the second OK is
        // checked.
        f->prompter.infos.clear();
        // Index 25 and "3" make Z_003, which replaces A_001 and leaves the record count at two.
        enter(25, "3");
        QTest::mouseClick(dlg->ButtonOK, Qt::LeftButton);
        QCOMPARE(f->prompter.infos, QStringList());
        QVERIFY(!dlg->isVisible());
        QCOMPARE(f->onDiskSorted(), (QStringList{"04-1A234/01E-0001/A_002", "04-1A234/01E-0001/Z_003"}));
        QCOMPARE(f->current("TestID"), QString("Z_003"));
    }

    void deleteOnlyTestLeavesWallPlaceholder()
    {
        make({rec("01E-0001", "A_001"), rec("01E-0002", "B_001")}, "01E-0002");
        QVERIFY(dlg->prepare("Delete Test"));
        QCOMPARE(dlg->LabelDeleteID->text(), QString("B_001"));
        dlg->show();
        dialogScreenshot(dlg.get(), "test-delete");
        // A refusal must keep both the dialog and the record, so the same dialog can be asked
        // again below.
        f->prompter.answers = {false};
        QTest::mouseClick(dlg->ButtonOK, Qt::LeftButton);
        QVERIFY(dlg->isVisible());
        QCOMPARE(f->onDisk().size(), 2);
        f->prompter.answers = {true};
        QTest::mouseClick(dlg->ButtonOK, Qt::LeftButton);
        QCOMPARE(f->prompter.questions, (QStringList{"Delete Test B_001?", "Delete Test B_001?"}));
        QVERIFY(!dlg->isVisible());
        // The path ending in a slash is a record with a blank TestID: the wall outlives its last
        // test.
        QCOMPARE(f->onDiskSorted(), (QStringList{"04-1A234/01E-0001/A_001", "04-1A234/01E-0002/"}));
        // The wall name must survive while the test's own data is wiped. Sorting puts the blank
        // subject first.
        QStringList names = f->onDisk("WallName"), subjects = f->onDisk("TestSubject");
        names.sort();
        subjects.sort();
        QCOMPARE(names, (QStringList{"Wall 01E-0001", "Wall 01E-0002"}));
        QCOMPARE(subjects, (QStringList{"", "Soil Nail"}));
        QCOMPARE(f->file->navigator().wall(), QString("01E-0002"));
        QCOMPARE(f->data.ClientDataSetDorvo.recordCount(), 1);
        QCOMPARE(f->current("TestID"), QString());
    }

    void deleteOneOfTwoTests()
    {
        make({rec("01E-0001", "A_001"), rec("01E-0001", "A_002")}, "01E-0001");
        QVERIFY(dlg->prepare("Delete Test"));
        f->prompter.answers = {true};
        // Called directly because the dialog is never shown here.
        dlg->ButtonOKClick();
        QCOMPARE(f->onDisk(), QStringList{"04-1A234/01E-0001/A_002"});
        QVERIFY(f->plots > 0 && f->allRecords > 0);
    }

    // A blank TestID leaves nothing to edit or delete, and a mode of another dialog is refused
    // too. New Test comes last to show that the refusals do not block a valid mode.
    void nothingToEditOnAPlaceholder()
    {
        make({rec("01E-0001", "")}, "01E-0001");
        QVERIFY(!dlg->prepare("Edit Test"));
        QVERIFY(!dlg->prepare("Delete Test"));
        QVERIFY(!dlg->prepare("New Project"));
        QVERIFY(dlg->prepare("New Test"));
    }
};

QTEST_MAIN(TestDialogTest)
#include "tst_dialog_test.moc"
