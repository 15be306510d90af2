// The test duplication dialog: the copy list and the copies it makes.
#include "DialogFixture.h"
#include "ui/navigation/NavigatorTestDuplicate.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace Dorvo;
using namespace Dorvo::Test;

namespace {
// Holds no subject, type or readings. A record made from this alone has an empty TestSubject,
// which tells it apart from a copy of copyTest().
Fields identity(const QString &wall, const QString &test)
{
    return {{"ProjectShortName", "04-1A234"}, {"ProjectID", "0412345678"}, {"ProjectDescription", "Route 880"},
            {"WallID", wall}, {"WallName", "Wall " + wall}, {"WallBegNorthing", "2110000.25"}, {"TestID", test}};
}

// The copy test: a described, measured soil nail test (the field rules are the record edits' tests).
Fields copyTest()
{
    // Description fields and one reading stand side by side, because the copies are expected to
    // take over the first and leave out the second.
    Fields f = identity("01E-0001", "A_001");
    f.insert(f.end(), {{"TestSubject", "Soil Nail"}, {"TestType", "Verification"}, {"MeasurementLoad05", "0.125"}});
    return f;
}

} // namespace

class TestDialogDuplicate : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DialogFixture> f;
    std::unique_ptr<TFormNavigatorTestDuplicate> dlg;

    // The records must hold a test A_001 on wall 01E-0001 of project 04-1A234, or the selection or
    // the locate below fails.
    void make(const std::vector<Fields> &records)
    {
        f = std::make_unique<DialogFixture>();
        f->open(records, "04-1A234", "01E-0001");
        // The dialog copies the current record, so the table has to stand on A_001 before the
        // dialog is built and prepared.
        QVERIFY(f->data.ClientDataSetDorvo.locate({"TestID"}, {"A_001"}));
        dlg = std::make_unique<TFormNavigatorTestDuplicate>(f->data, *f->file, f->prompter, f->hooks);
        QVERIFY(dlg->prepare());
    }
    // The prefix is an index in the combo box: 0 gives A, 1 B, 2 C and 3 D, while -1 chooses none.
    // The numbers are typed as keys so that the edits' own key handling runs; an empty text leaves
    // the edit blank.
    void add(int prefix, const QString &first, const QString &second)
    {
        dlg->ComboBoxIdentificationPrefix->setCurrentIndex(prefix);
        dlg->EditIdentificationNumber1->clear();
        QTest::keyClicks(dlg->EditIdentificationNumber1, first);
        dlg->EditIdentificationNumber2->clear();
        QTest::keyClicks(dlg->EditIdentificationNumber2, second);
        QTest::mouseClick(dlg->ButtonAdd, Qt::LeftButton);
    }
    // A field of the record of wall 01E-0001 with this test ID on disk.
    QString stored(const QString &test, const QString &field, const QString &wall = QStringLiteral("01E-0001"))
    {
        // Both disk reads return the records in file order, so position i in the identities is the
        // same record in the field list. A test that is not there gives "<missing>", which cannot
        // be mistaken for an empty field.
        const QStringList ids = f->onDisk();
        const int i = static_cast<int>(ids.indexOf("04-1A234/" + wall + u'/' + test));
        return i < 0 ? QStringLiteral("<missing>") : f->onDisk(field)[i];
    }

private slots:
    void init() { f.reset(); dlg.reset(); }

    void copyList_data()
    {
        QTest::addColumn<int>("prefix");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QStringList>("list");
        // The bounds may come in either order and both count: 12 and 3 give the ten IDs from A_003
        // to A_012, padded to three digits.
        QTest::newRow("range given downwards")
            << 0 << "12" << "3"
            << QStringList{"A_003", "A_004", "A_005", "A_006", "A_007", "A_008", "A_009", "A_010", "A_011", "A_012"};
        QTest::newRow("range upwards") << 3 << "8" << "10" << QStringList{"D_008", "D_009", "D_010"};
        // One number alone, in either edit, stands for a single ID and not for an open range.
        QTest::newRow("second number only") << 2 << "" << "5" << QStringList{"C_005"};
        QTest::newRow("first number only") << 2 << "5" << "" << QStringList{"C_005"};
        QTest::newRow("no prefix") << -1 << "1" << "2" << QStringList();
        QTest::newRow("no numbers") << 0 << "" << "" << QStringList();
    }
    void copyList()
    {
        QFETCH(int, prefix);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QStringList, list);
        make({copyTest()});
        QCOMPARE(dlg->LabelCopyTestID->text(), QString("A_001"));
        // Checked before the first Add, so that the later check for an enabled button proves that
        // Add enabled it.
        QVERIFY(!dlg->ButtonCreateCopies->isEnabled());
        add(prefix, first, second);
        QCOMPARE(dlg->copyList(), list);
        // The inputs are emptied and Create Copies is enabled even when nothing was added.
        QCOMPARE(dlg->ComboBoxIdentificationPrefix->currentIndex(), -1);
        QCOMPARE(dlg->EditIdentificationNumber1->text(), QString());
        QCOMPARE(dlg->EditIdentificationNumber2->text(), QString());
        QVERIFY(dlg->ButtonCreateCopies->isEnabled());
        // Adding the same again adds nothing.
        add(prefix, first, second);
        QCOMPARE(dlg->copyList(), list);
    }

    void listStaysSorted()
    {
        make({copyTest()});
        // Added as B_002, A_009, B_001; the list has to order them by prefix first and by number
        // within a prefix.
        add(1, "2", "");
        add(0, "9", "");
        add(1, "1", "");
        QCOMPARE(dlg->copyList(), (QStringList{"A_009", "B_001", "B_002"}));
        dlg->show();
        dialogScreenshot(dlg.get(), "duplicate");
    }

    void pastedNumberRefused()
    {
        make({copyTest()});
        // The focus check further down needs an active window, as QApplication::focusWidget()
        // reports nothing useful without one.
        QVERIFY(showActive(dlg.get()));
        dlg->ComboBoxIdentificationPrefix->setCurrentIndex(0);
        // setText goes past the key handling, as pasted text can, so "4-" is still in the edit
        // when Add has to judge it.
        dlg->EditIdentificationNumber2->setText("4-");
        QTest::mouseClick(dlg->ButtonAdd, Qt::LeftButton);
        QCOMPARE(f->prompter.infos, QStringList{"Enter a one to three digit number."});
        QVERIFY(dlg->PaintBoxAdd->marked(dlg->EditIdentificationNumber2));
        QCOMPARE(QApplication::focusWidget(), dlg->EditIdentificationNumber2);
        QCOMPARE(dlg->copyList(), QStringList());
        dialogScreenshot(dlg.get(), "duplicate-error-frame");
    }

    void removeAndClear_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("cancel") << false;
        QTest::newRow("ok") << true;
    }
    void removeAndClear()
    {
        QFETCH(bool, answer);
        make({copyTest()});
        add(0, "1", "4");
        // Rows count from 0: items 1 and 2 are A_002 and A_003, so OK leaves the two ends of the
        // range.
        dlg->ListBox1->item(1)->setSelected(true);
        dlg->ListBox1->item(2)->setSelected(true);
        // Queued before the click, because the question is asked while the click is being handled.
        f->prompter.answers = {answer};
        QTest::mouseClick(dlg->ButtonRemove, Qt::LeftButton);
        QCOMPARE(f->prompter.questions, QStringList{"Delete selected ID's?"});
        QCOMPARE(dlg->copyList(), answer ? (QStringList{"A_001", "A_004"})
                                         : (QStringList{"A_001", "A_002", "A_003", "A_004"}));
        f->prompter.answers = {answer};
        QTest::mouseClick(dlg->ButtonClear, Qt::LeftButton);
        // The list of questions grows over the whole test, so last() picks the one Clear asked.
        QCOMPARE(f->prompter.questions.last(), QString("Delete all ID's?"));
        // Cancel keeps the entries and the enabled button; OK empties the list, and with nothing
        // to create the button is disabled again.
        QCOMPARE(dlg->copyList().isEmpty(), answer);
        QCOMPARE(dlg->ButtonCreateCopies->isEnabled(), !answer);
    }

    void copiesIntoNewIds()
    {
        make({copyTest(), identity("01E-0002", "A_002")});
        // Given downwards, 3 and 2 still mean A_002 and A_003.
        add(0, "3", "2");
        QTest::mouseClick(dlg->ButtonCreateCopies, Qt::LeftButton);
        QVERIFY(f->prompter.errors.isEmpty());
        // One record per new ID; the other wall's A_002 is a different test.
        QCOMPARE(f->onDiskSorted(), (QStringList{"04-1A234/01E-0001/A_001", "04-1A234/01E-0001/A_002",
                                                 "04-1A234/01E-0001/A_003", "04-1A234/01E-0002/A_002"}));
        // The record on the other wall had no subject. A value here would mean that a copy was
        // written over it.
        QCOMPARE(stored("A_002", "TestSubject", "01E-0002"), QString());
        // The copies take the current test's description, not its readings.
        for (const QString id : {"A_002", "A_003"}) {
            QCOMPARE(stored(id, "TestSubject"), QString("Soil Nail"));
            QCOMPARE(stored(id, "MeasurementLoad05"), QString());
        }
        // The dialog stays open on an empty list, the copy test still current.
        QCOMPARE(dlg->copyList(), QStringList());
        QCOMPARE(f->current("TestID"), QString("A_001"));
        // The table has to be back in its working order, whatever order the copying needed in
        // between.
        QCOMPARE(f->data.ClientDataSetDorvo.indexFieldNames(), QString("TestID;TestSubject;TestType;"));
        // Only that the hooks ran is checked, not how often.
        QVERIFY(f->shell > 0 && f->allRecords > 0);
    }

    void failedSaveKeepsTheCopiesUnsaved()
    {
        make({copyTest()});
        // Four new IDs, A_002 to A_005, which with A_001 make the five records expected in memory.
        add(0, "2", "5");
        f->failPost(1); // the copies' one save finds the disk full
        QTest::mouseClick(dlg->ButtonCreateCopies, Qt::LeftButton);
        // One message for four copies: they are saved together and not one by one.
        QCOMPARE(f->prompter.errors.size(), 1);
        QVERIFY(f->prompter.errors[0].startsWith(
            QString("Cannot write file \"%1\". No space left on device\n\r").arg(f->path)));
        QVERIFY(f->prompter.errors[0].contains("does not hold it yet"));
        // The copies hold in memory; the file as it was, marked not saved.
        QCOMPARE(f->inMemory().size(), 5);
        QCOMPARE(f->onDisk(), QStringList{"04-1A234/01E-0001/A_001"});
        QVERIFY(f->file->caption().endsWith(" (not saved)"));
        QCOMPARE(dlg->copyList(), QStringList());
        QCOMPARE(f->current("TestID"), QString("A_001"));
    }

    void closeQuestion_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("cancel keeps the dialog") << false;
        QTest::newRow("ok closes") << true;
    }
    void closeQuestion()
    {
        QFETCH(bool, answer);
        make({copyTest()});
        // The dialog has to be shown first, or isVisible() would be false for both answers and the
        // check would prove nothing.
        dlg->show();
        add(0, "1", "");
        f->prompter.answers = {answer};
        QTest::mouseClick(dlg->ButtonCancel, Qt::LeftButton);
        QCOMPARE(f->prompter.questions, QStringList{"Close without creating new tests?"});
        QCOMPARE(dlg->isVisible(), !answer);
        // Neither answer creates a record: the file still holds the copy test alone.
        QCOMPARE(f->onDisk().size(), 1);
    }

    // No answer is scripted here, as an empty list leaves nothing to lose and Cancel has to close
    // without a question.
    void closeWithEmptyListAsksNothing()
    {
        make({copyTest()});
        dlg->show();
        QTest::mouseClick(dlg->ButtonCancel, Qt::LeftButton);
        QVERIFY(f->prompter.questions.isEmpty());
        QVERIFY(!dlg->isVisible());
    }
};

// The macro sets up the QApplication that widgets need. The moc file is included below it because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestDialogDuplicate)
#include "tst_dialog_duplicate.moc"
