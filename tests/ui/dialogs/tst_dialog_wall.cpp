// The wall dialog with a small routes table and the built-in county table.
#include "DialogFixture.h"
#include "ui/navigation/NavigatorWall.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace Dorvo;
using namespace Dorvo::Test;

namespace {
// With no wall or test fields this is a project placeholder, listed on disk as "04-1A234//".
Fields project(const QString &shortName)
{
    return {{"ProjectShortName", shortName}, {"ProjectID", "0412345678"}, {"ProjectDescription", "Route 880"}};
}

// Some coordinates are deliberately short of two decimals, such as "6100000.5" and "2110100", so
// the edit tests can see the dialog format them. WallPostMile packs county, route, prefix letter
// and post mile into one text.
Fields wallRecord(const QString &shortName, const QString &wall, const QString &test)
{
    Fields f = project(shortName);
    f.insert(f.end(), {{"WallID", wall},
                       {"WallName", "North abutment"},
                       {"WallPostMile", "ALA-880-R012.34"},
                       {"WallBegNorthing", "2110000.25"},
                       {"WallBegEasting", "6100000.5"},
                       {"WallEndNorthing", "2110100"},
                       {"WallEndEasting", "6100100"},
                       {"TestID", test}});
    return f;
}
} // namespace

// Each test builds a fixture, a routes table and a dialog through make(), then calls prepare() or
// execute() with a mode text. The county choice drives the route list and the county number, and
// that number joins the typed digits to form the Wall ID, as in 01E-0012. Pressing OK formats and
// checks the entries, then writes the file or reports through the prompter. The tests compare
// those messages with the records on disk, in memory and in the navigator.
class TestDialogWall : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DialogFixture> f;
    // The dialog works on this very object, so a change made after make() still reaches it;
    // noRoutesTable() depends on that.
    RoutesTable routes;
    TCounties counties;
    std::unique_ptr<TFormNavigatorWall> dlg;

    void make(const std::vector<Fields> &records, const QString &shortName, const QString &wall = QString())
    {
        f = std::make_unique<DialogFixture>();
        // The fixture must exist first, because the table is loaded by way of its directory. ALA
        // has three routes in unsorted order, to show that the order is kept, and XYZ is a county
        // the built-in table does not know.
        loadRoutes(routes, f->dir.path(),
                   {{"04", "ALA", "Alameda", "880"},
                    {"04", "ALA", "Alameda", "580"},
                    {"03", "BUT", "Butte", "070"},
                    {"04", "ALA", "Alameda", "013"},
                    {"09", "XYZ", "Nowhere", "001"}});
        f->open(records, shortName, wall);
        dlg = std::make_unique<TFormNavigatorWall>(f->data, *f->file, f->prompter, routes, counties, f->hooks);
    }
    // Matches on the start of the item text, since items also carry the county's name. Without a
    // match the selection stays as it was.
    void chooseCounty(const QString &abbreviation)
    {
        for (int i = 0; i < dlg->ComboBoxCounty->count(); ++i)
            if (dlg->ComboBoxCounty->itemText(i).startsWith(abbreviation))
                dlg->ComboBoxCounty->setCurrentIndex(i);
    }
    // Sends key events, so characters the edit refuses never arrive. Tests that need such text in
    // the edit use setText instead.
    void type(TDialogEdit *e, const QString &text)
    {
        e->clear();
        QTest::keyClicks(e, text);
    }
    // A complete wall: county ALA, route 880, blank prefix.
    void fillAll(const QString &number = "12")
    {
        // No route is chosen here: picking the county selects its first route, 880 for ALA.
        chooseCounty("ALA");
        // Index 0 is the blank prefix, a real choice; index -1 would mean that none was made.
        dlg->ComboBoxPostMile->setCurrentIndex(0);
        // Entered in short form on purpose. The dialog pads it to 012.30, and the default number
        // "12" to 0012.
        type(dlg->EditWallPostMile, "12.3");
        type(dlg->EditWallID, number);
        type(dlg->EditWallName, "South wall");
        type(dlg->EditWallBegNorthing, "2110000");
        type(dlg->EditWallBegEasting, "6100000");
        type(dlg->EditWallEndNorthing, "2110050.5");
        type(dlg->EditWallEndEasting, "6100050.25");
    }

private slots:
    void init() { f.reset(); dlg.reset(); }

    void countyListAndRoutes()
    {
        make({project("04-1A234")}, "04-1A234");
        QVERIFY(dlg->prepare("New Wall"));
        // Five route rows give three counties, as ALA is listed once for its three routes.
        QCOMPARE(dlg->ComboBoxCounty->count(), 3);
        QVERIFY(dlg->ComboBoxCounty->itemText(0).startsWith("ALA Alameda"));
        // No county is preselected, so the route list and the county number start out empty.
        QCOMPARE(dlg->ComboBoxCounty->currentIndex(), -1);
        QCOMPARE(dlg->ComboBoxRoute->count(), 0);
        QCOMPARE(dlg->LabelCounty->text(), QString());
        QCOMPARE(dlg->ComboBoxPostMile->currentText(), QString(" "));
        chooseCounty("ALA");
        // The county's routes in the order of the routes database; the county number in front of the ID.
        QStringList items;
        for (int i = 0; i < dlg->ComboBoxRoute->count(); ++i)
            items << dlg->ComboBoxRoute->itemText(i);
        QCOMPARE(items, (QStringList{"880", "580", "013"}));
        QCOMPARE(dlg->ComboBoxRoute->currentText(), QString("880"));
        QCOMPARE(dlg->LabelCounty->text(), QString("01"));
        chooseCounty("BUT");
        // The number comes from the county table and not from the routes: Butte's route row starts
        // with "03", yet its label is 04.
        QCOMPARE(dlg->LabelCounty->text(), QString("04"));
        QCOMPARE(dlg->ComboBoxRoute->count(), 1);
        // Dropping the county must also clear what was derived from it, or a stale route and
        // number would remain.
        dlg->ComboBoxCounty->setCurrentIndex(-1);
        QCOMPARE(dlg->ComboBoxRoute->count(), 0);
        QCOMPARE(dlg->LabelCounty->text(), QString());
        dlg->show();
        fillAll();
        dialogScreenshot(dlg.get(), "wall-new");
    }

    void typedKeys()
    {
        make({project("04-1A234")}, "04-1A234");
        QVERIFY(dlg->prepare("New Wall"));
        // The edits are formatted when they lose focus, and that needs an active window.
        QVERIFY(showActive(dlg.get()));
        dlg->EditWallPostMile->setFocus();
        // The minus sign and the letter are refused key by key, leaving 12.3.
        QTest::keyClicks(dlg->EditWallPostMile, "-12.3a");
        QCOMPARE(dlg->EditWallPostMile->text(), QString("12.3"));
        // Moving the focus away triggers the formatting: 12.3 becomes 012.30, and further down 7
        // becomes 0007.
        dlg->EditWallID->setFocus();
        QCOMPARE(dlg->EditWallPostMile->text(), QString("012.30"));
        QTest::keyClicks(dlg->EditWallID, "7.");
        dlg->EditWallBegNorthing->setFocus();
        QCOMPARE(dlg->EditWallID->text(), QString("0007"));
        // Three decimals may be typed; leaving the edit rounds .126 to .13.
        QTest::keyClicks(dlg->EditWallBegNorthing, "2110000.126");
        dlg->EditWallName->setFocus();
        QCOMPARE(dlg->EditWallBegNorthing->text(), QString("2110000.13"));
    }

    void validation_data()
    {
        QTest::addColumn<QString>("clear");   // control left empty (or set to the pasted text)
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("message");
        QTest::newRow("county") << "ComboBoxCounty" << "" << "Select County.";
        QTest::newRow("route") << "ComboBoxRoute" << "" << "Select Route.";
        // This row has no selection at all, which is an error, unlike the blank prefix that
        // fillAll() picks.
        QTest::newRow("prefix") << "ComboBoxPostMile" << "" << "Select Post Mile code.";
        QTest::newRow("post mile") << "EditWallPostMile" << "" << "Enter Post Mile.";
        QTest::newRow("wall id") << "EditWallID" << "" << "Enter Structure Number.";
        QTest::newRow("name") << "EditWallName" << "" << "Enter Structure Name.";
        QTest::newRow("beg northing") << "EditWallBegNorthing" << "" << "Enter Beginning RW Northing.";
        QTest::newRow("beg easting") << "EditWallBegEasting" << "" << "Enter Beginning Easting.";
        QTest::newRow("end northing") << "EditWallEndNorthing" << "" << "Enter Ending RW Northing.";
        QTest::newRow("end easting") << "EditWallEndEasting" << "" << "Enter Ending Easting.";
        QTest::newRow("pasted post mile") << "EditWallPostMile" << "12,5" << "Post Mile must be a number from 000.00 to 999.99.";
        // Four digits before the point exceed the upper limit of 999.99.
        QTest::newRow("post mile too large") << "EditWallPostMile" << "1000" << "Post Mile must be a number from 000.00 to 999.99.";
        QTest::newRow("pasted wall id") << "EditWallID" << "1a" << "Structure Number must be a 4 digit number.";
        QTest::newRow("pasted northing") << "EditWallBegNorthing" << "-5" << "Beginning RW Northing must be a number.";
        // Qt's own number parsing would accept "1e5" as 100000, so this row pins down a stricter
        // check that refuses exponents.
        QTest::newRow("pasted easting") << "EditWallEndEasting" << "1e5" << "Ending Easting must be a number.";
    }
    // Starts from a complete wall and spoils one control, so the message can be traced to that
    // control. Clearing the county empties the route list as well, and the single message expected
    // there shows that the county is checked before the route.
    void validation()
    {
        QFETCH(QString, clear);
        QFETCH(QString, pasted);
        QFETCH(QString, message);
        make({project("04-1A234")}, "04-1A234");
        const QByteArray before = f->fileBytes();
        QVERIFY(dlg->prepare("New Wall"));
        QVERIFY(showActive(dlg.get()));
        fillAll();
        QWidget *bad = dlg->findChild<QWidget *>(clear);
        // Stops at once if a row names a control that does not exist, before the pointer is used.
        QVERIFY(bad);
        // Combo boxes lose their selection and ignore the pasted column. Anything else is cast to
        // a line edit unchecked, so a new row must name one of these two kinds.
        if (auto *c = qobject_cast<QComboBox *>(bad))
            c->setCurrentIndex(-1);
        else
            static_cast<QLineEdit *>(bad)->setText(pasted);
        QTest::mouseClick(dlg->ButtonOK, Qt::LeftButton);
        QCOMPARE(f->prompter.infos, QStringList{message});
        QVERIFY(dlg->PaintBoxNewEdit->marked(bad));
        QCOMPARE(QApplication::focusWidget(), bad);
        QVERIFY(dlg->isVisible());
        QCOMPARE(f->fileBytes(), before);
        if (QTest::currentDataTag() == QByteArray("beg northing"))
            dialogScreenshot(dlg.get(), "wall-error-frame");
    }

    void firstWallFillsProjectPlaceholder()
    {
        make({project("04-1A234"), project("04-9Z999")}, "04-1A234");
        QVERIFY(dlg->prepare("New Wall"));
        dlg->show();
        fillAll();
        QTest::mouseClick(dlg->ButtonOK, Qt::LeftButton);
        QCOMPARE(f->prompter.infos, QStringList());
        QVERIFY(!dlg->isVisible());
        // Two records before and after: the project's blank record took the wall, and the other
        // project's placeholder is untouched. County number 01 and "12" give 01E-0012, and the
        // empty last part means the wall has no test yet.
        QCOMPARE(f->onDisk(), (QStringList{"04-1A234/01E-0012/", "04-9Z999//"}));
        // A blank prefix is stored as a blank before the post mile.
        QCOMPARE(f->onDisk("WallPostMile")[0], QString("ALA-880- 012.30"));
        // Index 0 relies on the filled record keeping its place in the file.
        QCOMPARE(f->onDisk("WallEndEasting")[0], QString("6100050.25"));
        QCOMPARE(f->onDisk("ProjectDescription")[0], QString("Route 880"));
        QCOMPARE(f->file->navigator().wall(), QString("01E-0012"));
        QCOMPARE(f->current("WallName"), QString("South wall"));
    }

    void secondWallAddsRecord()
    {
        make({wallRecord("04-1A234", "01E-0001", "A_001")}, "04-1A234");
        QVERIFY(dlg->prepare("New Wall"));
        dlg->show();
        // fillAll() selects ALA, so the county has to be changed after it.
        fillAll("2");
        chooseCounty("XYZ"); // not in the county table
        // A county missing from the table gets number 59, which then leads the new Wall ID:
        // 59E-0002.
        QCOMPARE(dlg->LabelCounty->text(), QString("59"));
        type(dlg->EditWallPostMile, "5");
        QTest::mouseClick(dlg->ButtonOK, Qt::LeftButton);
        QCOMPARE(f->prompter.infos, QStringList());
        QCOMPARE(f->onDiskSorted(), (QStringList{"04-1A234/01E-0001/A_001", "04-1A234/59E-0002/"}));
        // The new record takes the project's fields from the project it is added to.
        QCOMPARE(f->onDisk("ProjectID"), (QStringList{"0412345678", "0412345678"}));
        // XYZ has the single route 001, and the typed 5 is padded to 005.00 behind the blank
        // prefix.
        QVERIFY(f->onDisk("WallPostMile").contains("XYZ-001- 005.00"));
        QCOMPARE(f->file->navigator().walls(), (QStringList{"01E-0001", "59E-0002"}));
        QCOMPARE(f->file->navigator().wall(), QString("59E-0002"));
    }

    void duplicateWallId_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("message");
        QTest::newRow("new") << "New Wall" << "Wall Number 01E-0007 is already in the database.";
        QTest::newRow("edit") << "Edit Wall" << "Wall 01E-0007 is already in the database.";
    }
    // County ALA and "7" make 01E-0007. New and edit word their refusals differently, hence the
    // message column.
    void duplicateWallId()
    {
        QFETCH(QString, mode);
        QFETCH(QString, message);
        // The wall in use belongs to another project: Wall IDs are unique in the whole file.
        make({wallRecord("04-1A234", "01E-0001", "A_001"), wallRecord("04-9Z999", "01E-0007", "A_001")}, "04-1A234");
        const QByteArray before = f->fileBytes();
        QVERIFY(dlg->prepare(mode));
        dlg->show();
        fillAll("7");
        QTest::mouseClick(dlg->ButtonOK, Qt::LeftButton);
        QCOMPARE(f->prompter.infos, QStringList{message});
        // Unlike a faulty entry, a clash over the ID marks no control.
        QVERIFY(!dlg->PaintBoxNewEdit->anyMarked());
        QVERIFY(dlg->isVisible());
        QCOMPARE(f->fileBytes(), before);
        QCOMPARE(f->current("WallID"), QString("01E-0001"));
    }

    // The stored texts are taken apart again: ALA-880-R012.34 fills the county, route, prefix and
    // post mile controls, and 01E-0001 splits into the label 01 and the editable 0001.
    void editShowsOldValues()
    {
        make({wallRecord("04-1A234", "01E-0001", "A_001")}, "04-1A234");
        QVERIFY(dlg->prepare("Edit Wall"));
        QVERIFY(dlg->ComboBoxCounty->currentText().startsWith("ALA"));
        QCOMPARE(dlg->ComboBoxRoute->currentText(), QString("880"));
        QCOMPARE(dlg->ComboBoxPostMile->currentText(), QString("R"));
        QCOMPARE(dlg->EditWallPostMile->text(), QString("012.34"));
        QCOMPARE(dlg->LabelCounty->text(), QString("01"));
        QCOMPARE(dlg->EditWallID->text(), QString("0001"));
        QCOMPARE(dlg->EditWallName->text(), QString("North abutment"));
        QCOMPARE(dlg->EditWallBegNorthing->text(), QString("2110000.25"));
        // Stored as 6100000.5; the edit shows two decimals.
        QCOMPARE(dlg->EditWallBegEasting->text(), QString("6100000.50"));
        QCOMPARE(dlg->EditWallEndNorthing->text(), QString("2110100.00"));
        dlg->show();
        dialogScreenshot(dlg.get(), "wall-edit");
    }

    void unchangedEdit_data()
    {
        QTest::addColumn<QString>("northing");
        QTest::addColumn<bool>("changed");
        // The other edits already differ as text from the file, 6100000.50 against 6100000.5, and
        // that alone must not count as a change.
        QTest::newRow("same") << "2110000.25" << false;
        // Rounds to 2110000.25, the stored value, so OK finds nothing to save; 2110000.26 in the
        // next row is the smallest step that counts.
        QTest::newRow("less than half a hundredth") << "2110000.254" << false;
        QTest::newRow("a hundredth") << "2110000.26" << true;
    }
    void unchangedEdit()
    {
        QFETCH(QString, northing);
        QFETCH(bool, changed);
        make({wallRecord("04-1A234", "01E-0001", "A_001")}, "04-1A234");
        QVERIFY(dlg->prepare("Edit Wall"));
        dlg->show();
        dlg->EditWallBegNorthing->setText(northing); // not left, so OK applies the pattern
        QTest::mouseClick(dlg->ButtonOK, Qt::LeftButton);
        if (changed) {
            QCOMPARE(f->prompter.infos, QStringList());
            QCOMPARE(f->onDisk("WallBegNorthing"), QStringList{"2110000.26"});
        } else {
            QCOMPARE(f->prompter.infos, QStringList{"Data has not changed."});
            QVERIFY(dlg->isVisible());
        }
    }

    void editWallIdRenamesEveryTest()
    {
        // A record of another wall sits between the two of 01E-0001, so the rename has to find its
        // records by Wall ID and leave the one in between alone.
        make({wallRecord("04-1A234", "01E-0001", "A_001"), wallRecord("04-1A234", "01E-0002", "A_001"),
              wallRecord("04-1A234", "01E-0001", "A_002")},
             "04-1A234", "01E-0001");
        QVERIFY(dlg->prepare("Edit Wall"));
        dlg->show();
        type(dlg->EditWallID, "9");
        type(dlg->EditWallName, "Renamed");
        QTest::mouseClick(dlg->ButtonOK, Qt::LeftButton);
        QCOMPARE(f->prompter.infos, QStringList());
        // Unsorted on purpose: the rename must keep the records in their places.
        QCOMPARE(f->onDisk(), (QStringList{"04-1A234/01E-0009/A_001", "04-1A234/01E-0002/A_001",
                                           "04-1A234/01E-0009/A_002"}));
        QCOMPARE(f->onDisk("WallName"), (QStringList{"Renamed", "North abutment", "Renamed"}));
        QCOMPARE(f->file->navigator().wall(), QString("01E-0009"));
        QCOMPARE(f->data.ClientDataSetDorvo.recordCount(), 2);
    }

    void editCountyMissingFromRoutes()
    {
        Fields r = wallRecord("04-1A234", "01E-0001", "A_001");
        // A second WallPostMile is appended to the record, and the test relies on the later one
        // counting. County QQQ is in no route row.
        r.push_back({"WallPostMile", "QQQ-880- 001.00"});
        make({r}, "04-1A234");
        QVERIFY(dlg->prepare("Edit Wall"));
        // An unknown county leaves the choice open; OK then asks for one instead of saving the
        // wall under a wrong county.
        QCOMPARE(dlg->ComboBoxCounty->currentIndex(), -1);
        dlg->show();
        QTest::mouseClick(dlg->ButtonOK, Qt::LeftButton);
        QCOMPARE(f->prompter.infos, QStringList{"Select County."});
    }

    void deleteOnlyWallLeavesProjectPlaceholder()
    {
        // Both records of the wall must go and a single placeholder must take their place, so
        // three records become two.
        make({wallRecord("04-1A234", "01E-0001", "A_001"), wallRecord("04-1A234", "01E-0001", "A_002"),
              wallRecord("04-9Z999", "01E-0005", "A_001")},
             "04-1A234");
        QVERIFY(dlg->prepare("Delete Wall"));
        QCOMPARE(dlg->LabelDeleteWallID->text(), QString("01E-0001"));
        QCOMPARE(dlg->LabelDeleteWallName->text(), QString("North abutment"));
        dlg->show();
        dialogScreenshot(dlg.get(), "wall-delete");
        // The first OK is refused and must change nothing; the second, with a yes, deletes.
        f->prompter.answers = {false};
        QTest::mouseClick(dlg->ButtonOK, Qt::LeftButton);
        QVERIFY(dlg->isVisible());
        QCOMPARE(f->onDisk().size(), 3);
        f->prompter.answers = {true};
        QTest::mouseClick(dlg->ButtonOK, Qt::LeftButton);
        QCOMPARE(f->prompter.questions, (QStringList{"Delete Wall 01E-0001?", "Delete Wall 01E-0001?"}));
        QVERIFY(!dlg->isVisible());
        const QStringList disk = f->onDisk();
        QCOMPARE(disk.size(), 2);
        QVERIFY(disk.contains("04-9Z999/01E-0005/A_001"));
        QVERIFY(disk.contains("04-1A234//"));
        QCOMPARE(f->onDisk("ProjectID"), (QStringList{"0412345678", "0412345678"}));
        // Exactly one record has a blank wall name, the placeholder; the other project's wall
        // keeps its own.
        QCOMPARE(f->onDisk("WallName").count(QString()), 1);
        QCOMPARE(f->file->navigator().project(), QString("04-1A234"));
        QVERIFY(f->file->navigator().walls().isEmpty());
    }

    void failedSaveKeepsTheDeleteUnsaved()
    {
        make({wallRecord("04-1A234", "01E-0001", "A_001"), wallRecord("04-1A234", "01E-0001", "A_002")},
             "04-1A234");
        QVERIFY(dlg->prepare("Delete Wall"));
        f->prompter.answers = {true};
        // Read before the delete, to compare with the file after the failed save.
        const QStringList disk = f->onDisk();
        f->failPost(1); // the delete's one save finds the disk full
        dlg->ButtonOKClick();
        // A failed write is reported as an error and not as an info message.
        QCOMPARE(f->prompter.errors.size(), 1);
        QVERIFY(f->prompter.errors[0].startsWith(
            QString("Cannot write file \"%1\". No space left on device\n\r").arg(f->path)));
        // Gone from memory, the project placeholder left; the file as it was.
        QCOMPARE(f->inMemory(), QStringList{"04-1A234//"});
        QCOMPARE(f->onDisk(), disk);
        // The caption has to tell the user that memory and file now differ.
        QVERIFY(f->file->caption().endsWith(" (not saved)"));
    }

    void deleteOneOfTwoWalls()
    {
        make({wallRecord("04-1A234", "01E-0001", "A_001"), wallRecord("04-1A234", "01E-0002", "A_001")},
             "04-1A234", "01E-0002");
        QVERIFY(dlg->prepare("Delete Wall"));
        f->prompter.answers = {true};
        dlg->ButtonOKClick();
        // The project still has a wall, so no placeholder is left behind.
        QCOMPARE(f->onDisk(), QStringList{"04-1A234/01E-0001/A_001"});
        // The deleted wall was the selected one, so the selection moves to the wall that remains.
        QCOMPARE(f->file->navigator().wall(), QString("01E-0001"));
    }

    void noRoutesTable()
    {
        make({project("04-1A234")}, "04-1A234");
        // Emptied after the dialog was built, so the check must look at the table when the dialog
        // is run and not when it is constructed.
        routes.clear();
        QVERIFY(!dlg->execute("New Wall"));
        QCOMPARE(f->prompter.infos, QStringList{TFormNavigatorWall::kNoRoutes});
    }
};

QTEST_MAIN(TestDialogWall)
#include "tst_dialog_wall.moc"
