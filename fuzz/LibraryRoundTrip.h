// What the library targets compare: every stored value of every record, in the
// table's current order, exactly (floats bit for bit).
#pragma once

#include "model/Table.h"

#include <cstring>

// Walks two tables in step, pairing rows by position, and stops at the first difference, so equal
// records in another order count as different. Field indexes and types come from the first table's
// schema and are used on both, so the two tables must share one field layout.
inline bool sameRecords(const Dorvo::Table &a, const Dorvo::Table &b)
{
    using Dorvo::FieldType;
    const auto ra = a.rowsInOrder();
    const auto rb = b.rowsInOrder();
    // Must come before the loop, which indexes both row lists by the first one's size.
    if (ra.size() != rb.size())
        return false;
    const Dorvo::Schema &s = a.schema();
    for (size_t i = 0; i < ra.size(); ++i) {
        const Dorvo::Record x = a.recordOf(ra[i]);
        const Dorvo::Record y = b.recordOf(rb[i]);
        for (int f : s.storedFields()) {
            // A null against a stored 0 or empty text is a difference; two nulls match without
            // reading a value.
            if (x.isNull(f) != y.isNull(f))
                return false;
            if (x.isNull(f))
                continue;
            switch (s.field(f).type) {
            case FieldType::Text:
            case FieldType::Memo:
                if (x.asString(f) != y.asString(f))
                    return false;
                break;
            case FieldType::Float: {
                const double p = x.asFloat(f), q = y.asFloat(f);
                // Unlike ==, this tells 0.0 from -0.0 and accepts a NaN whose bits are the same.
                if (std::memcmp(&p, &q, sizeof p) != 0)
                    return false;
                break;
            }
            case FieldType::Integer:
                if (x.asInteger(f) != y.asInteger(f))
                    return false;
                break;
            case FieldType::Date:
                if (x.asDate(f) != y.asDate(f))
                    return false;
                break;
            case FieldType::Boolean:
                if (x.asBoolean(f) != y.asBoolean(f))
                    return false;
                break;
            }
        }
    }
    return true;
}
