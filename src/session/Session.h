// Ties the test table to the calculation pass: the county table the pass reads
// and the pass installed into the data module. The program's main window and
// dorvo-cli both run their test table through one of these.
#pragma once

#include "libraries/Counties.h"
#include "model/DataDorvo.h"

namespace Dorvo {

class Session {
public:
    // Installs the pass into data for the lifetime of the session; data must outlive it.
    explicit Session(TDataModuleDorvo &data);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    TDataModuleDorvo &data() { return data_; }
    const TCounties &counties() const { return counties_; }
    // The pass on a record outside the table, with this session's county table.
    void calculate(Record &rec, bool thou) const;

private:
    TDataModuleDorvo &data_;
    TCounties counties_;
};

} // namespace Dorvo
