// What one action changed in a table's records, kept so that it can be taken back and
// done again: the old and new values of the fields it changed, and the records it
// added or removed with their places. Nothing else of the table is copied.
#pragma once

#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <vector>

namespace Dorvo {

struct RowData;

struct TableStep {
    // One stored field of a record that was there before and after: its slot's old and
    // new value (the text pair for text fields, the number pair for the others).
    struct FieldChange {
        int field = 0;
        double oldNum = 0, newNum = 0;
        QString oldText, newText;
    };
    struct Edit {
        quint64 id = 0;
        std::vector<FieldChange> fields;
    };
    // A record added or removed, in the order they happened. place is its index in the
    // file order at that moment; values are what it held when it was removed (Remove),
    // or what it holds at the end of the action (Add).
    struct Structural {
        enum class Kind { Add, Remove } kind = Kind::Add;
        quint64 id = 0;
        size_t place = 0;
        std::vector<double> num;
        std::vector<QString> text;
    };

    std::vector<Structural> structural;
    std::vector<Edit> edits;
    // The table's stored generation the step began from.
    quint64 before = 0;

    bool empty() const { return structural.empty() && edits.empty(); }
    // The records it concerns, the first of them first.
    std::vector<quint64> rows() const;
    // Bytes it holds, roughly (the vectors and the texts' characters).
    size_t bytes() const;
};

} // namespace Dorvo
