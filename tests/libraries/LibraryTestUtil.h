// Helpers shared by the library suites.
#pragma once

#include "model/Table.h"
#include "storage/DataPacket.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QStringList>
#include <QtTest>

namespace Dorvo::Test {

// Every stored field of every record in the table's order, as "Name=value" texts.
inline QStringList dump(const Table &table)
{
    QStringList out;
    const Schema &s = table.schema();
    for (const Row *row : table.rowsInOrder()) {
        const Record rec = table.recordOf(row);
        QStringList fields;
        for (int f : s.storedFields())
            if (!rec.isNull(f))
                fields << s.field(f).name + u'=' + rec.asString(f);
        out << fields.join(u'|');
    }
    return out;
}

// Reads a packet file into a fresh table of the schema (throws DorvoError when it cannot).
inline QStringList dumpFile(const Schema &schema, const QString &path)
{
    Table t(schema);
    t.createDataSet();
    DataPacket::readFile(t, path);
    return dump(t);
}

// Writes a packet of records (field name, text form) to path.
inline void writePacket(const Schema &schema, const QString &path,
                        const std::vector<std::vector<std::pair<QString, QString>>> &records)
{
    Table t(schema);
    t.createDataSet();
    for (const auto &r : records)
        addRecord(t, r);
    DataPacket::writeFile(t, path);
}

// The values of one field over the visible records in order.
inline QStringList column(Table &t, const QString &field)
{
    QStringList out;
    const auto bm = t.bookmark();
    t.first();
    while (!t.eof()) {
        out << t.asString(field);
        t.next();
    }
    t.gotoBookmark(bm);
    return out;
}

// Names of the files in a folder.
inline QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace Dorvo::Test
