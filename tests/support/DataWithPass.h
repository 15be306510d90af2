// The test table with the calculation pass installed, as the program and dorvo-cli run it.
#pragma once

#include "model/DataDorvo.h"
#include "session/Session.h"

namespace Dorvo::Test {

struct DataWithPass : TDataModuleDorvo {
    Session session{*this};
};

} // namespace Dorvo::Test
