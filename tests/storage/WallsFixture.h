// A connected data file of one project for the tests of user actions: wall 01E-0001 with
// tests A_001 ... and wall 02E-0002 with test B_001; the navigator on 01E-0001, its first
// test current.
#pragma once

#include "model/DataDorvo.h"
#include "storage/DataFile.h"
#include "storage/DataPacket.h"
#include "support/TestSupport.h"

#include <memory>

namespace Dorvo::Test {

inline const QString kWallsProject = QStringLiteral("04-1A234");

struct WallsFile {
    UserDir dir;
    TDataModuleDorvo data;
    ScriptedPrompter prompter;
    std::unique_ptr<DataFile> file;
    QString path = dir.file(QStringLiteral("walls.dorvo"));
    Table &table = data.ClientDataSetDorvo;

    explicit WallsFile(int tests)
    {
        data.setEvaluation(false);
        {
            TDataModuleDorvo source;
            source.setEvaluation(false);
            for (int i = 1; i <= tests; ++i)
                addTest(source.ClientDataSetDorvo, kWallsProject, "01E-0001",
                        QStringLiteral("A_%1").arg(i, 3, 10, QChar(u'0')));
            addTest(source.ClientDataSetDorvo, kWallsProject, "02E-0002", "B_001");
            DataPacket::writeFile(source.ClientDataSetDorvo, path);
        }
        file = std::make_unique<DataFile>(data, prompter, dir.path());
        if (!file->openDataFile(path, true))
            qFatal("fixture file does not open");
        select("01E-0001", "A_001");
    }

    // The navigator on a wall of the project and one of its tests.
    void select(const QString &wall, const QString &test)
    {
        NavigatorLists &lists = file->navigator();
        lists.selectProject(kWallsProject);
        lists.projectChange();
        lists.selectWall(wall);
        lists.wallChange();
        table.locate({"TestID"}, {test});
    }

    // One field of every record on disk, sorted.
    QStringList onDisk(const QString &field) const
    {
        TDataModuleDorvo back;
        back.setEvaluation(false);
        Table &t = back.ClientDataSetDorvo;
        t.createDataSet();
        DataPacket::readFile(t, path);
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << t.asString(field);
        out.sort();
        return out;
    }
};

} // namespace Dorvo::Test
