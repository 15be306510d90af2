// dorvo-cli fingerprint: one line per test: WallID, TestID and its fingerprint.
#pragma once

#include <QStringList>

namespace Dorvo {

// args: what follows "fingerprint" on the command line. Returns the exit status.
int fingerprintCommand(const QStringList &args);

} // namespace Dorvo
