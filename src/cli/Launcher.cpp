// dorvo-cli: starts the program that runs the command asked for, in place of this one
// (same process, arguments, output and exit code). The repository commands need the
// database client and its libraries, the commands on data files need Qt's drawing; each
// program loads only its own. This one loads nothing and is linked statically, so it
// adds next to nothing to a command's start.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

bool isRepoCommand(std::string_view cmd)
{
    return cmd == "repo" || cmd == "publish" || cmd == "pull" || cmd == "history" || cmd == "query" || cmd == "sign";
}

// The folder this program stands in.
std::string ownFolder(const char *argv0)
{
    std::string self(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    self = n > 0 ? self.substr(0, static_cast<size_t>(n)) : std::string(argv0 ? argv0 : "");
    const size_t slash = self.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : self.substr(0, slash);
}

} // namespace

int main(int argc, char **argv)
{
    const char *program = argc > 1 && isRepoCommand(argv[1]) ? "dorvo-cli-repo" : "dorvo-cli-files";
    const std::string folder = ownFolder(argv[0]);
    // Beside this program in the build tree, in ../libexec/dorvo when installed.
    int error = ENOENT;
    for (const std::string &path : {folder + "/" + program, folder + "/../libexec/dorvo/" + program}) {
        ::execv(path.c_str(), argv);
        if (errno != ENOENT)
            error = errno;
    }
    std::fprintf(stderr, "dorvo-cli: %s could not be started: %s\n", program, std::strerror(error));
    return 2;
}
