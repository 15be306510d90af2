// dorvo-cli check: the plausibility findings of every test of a file, one JSON object a line.
#pragma once

#include <QStringList>

namespace Dorvo {

// args: what follows "check" on the command line. Returns the exit status.
int checkCommand(const QStringList &args);

} // namespace Dorvo
