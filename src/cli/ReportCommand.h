// dorvo-cli report: the PDF test report of one test, one wall or a whole file.
#pragma once

namespace Dorvo {

// argv[1] is "report". Returns the exit status.
int reportMain(int argc, char **argv);

} // namespace Dorvo
