// dorvo-cli fieldsheet: the printable field sheet of one test, one wall or a whole file.
#pragma once

namespace Dorvo {

// argv[1] is "fieldsheet". Returns the exit status.
int fieldSheetMain(int argc, char **argv);

} // namespace Dorvo
