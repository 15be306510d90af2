// dorvo-cli repo init | publish | pull | history | query | sign: the department repository.
#pragma once

#include <QStringList>

namespace Dorvo {

// Exit status of a publish that found conflicts.
constexpr int kConflicts = 3;

// args: the command's words after "dorvo-cli" (and after "repo" when given that way).
int repoCommand(const QStringList &args);

} // namespace Dorvo
