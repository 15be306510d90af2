// Runs a check in a child process under an ordinary user's rights, so that file
// permissions bite even when the tests themselves run as root.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <exception>
#include <functional>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Dorvo::Test {

inline constexpr uid_t kNobody = 65534;
// What runUnprivileged returns when the child could not give up root's rights.
inline const QString kNoUnprivilegedUser = QStringLiteral("cannot run as an ordinary user here");

// Hands path to the ordinary user (when running as root) with mode.
inline void handOver(const QString &path, mode_t mode)
{
    const QByteArray p = QFile::encodeName(path);
    if (::geteuid() == 0 && ::chown(p.constData(), kNobody, kNobody) != 0)
        return;
    ::chmod(p.constData(), mode);
}

// body runs in a forked child as the ordinary user (or as the current user when
// that is not root) and returns the empty text when all went well, else what failed.
inline QString runUnprivileged(const std::function<QString()> &body)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return QStringLiteral("no pipe");
    const pid_t pid = ::fork();
    if (pid < 0)
        return QStringLiteral("no fork");
    if (pid == 0) {
        ::close(fds[0]);
        QByteArray out;
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0 || ::geteuid() == 0)) {
            out = kNoUnprivilegedUser.toUtf8();
        } else {
            try {
                out = body().toUtf8();
            } catch (const std::exception &e) {
                out = QByteArray("exception: ") + e.what();
            }
        }
        const char *p = out.constData();
        qsizetype left = out.size();
        while (left > 0) {
            const ssize_t w = ::write(fds[1], p, static_cast<size_t>(left));
            if (w <= 0)
                break;
            p += w;
            left -= w;
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray out;
    char buf[4096];
    for (ssize_t r; (r = ::read(fds[0], buf, sizeof buf)) > 0;)
        out.append(buf, r);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status))
        return QStringLiteral("the child died");
    return QString::fromUtf8(out);
}

} // namespace Dorvo::Test
