#include "storage/MappedFile.h"

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <mutex>
#include <sys/mman.h>

namespace Dorvo {

namespace {

// The copy under way on this thread: where a bus error there jumps back to. Plain
// thread-local data of the program itself, which a signal handler may read.
thread_local sigjmp_buf *copyJump = nullptr;
thread_local const char *copyFrom = nullptr;
thread_local const char *copyTo = nullptr;

struct sigaction previousBus {};

void onBusError(int sig, siginfo_t *info, void *context)
{
    const char *at = static_cast<const char *>(info->si_addr);
    if (copyJump && at >= copyFrom && at < copyTo)
        siglongjmp(*copyJump, 1);
    // Not a read of ours: what would have happened without this handler.
    if (previousBus.sa_flags & SA_SIGINFO) {
        if (previousBus.sa_sigaction) {
            previousBus.sa_sigaction(sig, info, context);
            return;
        }
    } else if (previousBus.sa_handler == SIG_IGN) {
        return;
    } else if (previousBus.sa_handler != SIG_DFL) {
        previousBus.sa_handler(sig);
        return;
    }
    ::signal(SIGBUS, SIG_DFL);
    ::raise(SIGBUS);
}

void installBusHandler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction sa {};
        sa.sa_sigaction = onBusError;
        // SA_NODEFER: a jump out of the handler leaves no signal blocked.
        sa.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&sa.sa_mask);
        ::sigaction(SIGBUS, &sa, &previousBus);
    });
}

} // namespace

MappedFile::MappedFile(int fd, qint64 size)
{
    if (fd < 0 || size <= 0)
        return;
    installBusHandler();
    void *p = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED)
        return;
    data_ = static_cast<const char *>(p);
    size_ = static_cast<size_t>(size);
}

MappedFile::~MappedFile()
{
    if (data_)
        ::munmap(const_cast<char *>(data_), size_);
}

bool MappedFile::copy(char *to, qint64 from, size_t n) const
{
    if (!data_ || from < 0 || static_cast<size_t>(from) > size_ || n > size_ - static_cast<size_t>(from))
        return false;
    // The signal mask is not saved (that is a system call each time): the handler runs
    // with nothing more blocked, so the mask is as it was after the jump back.
    sigjmp_buf jump;
    if (sigsetjmp(jump, 0) != 0) {
        copyJump = nullptr;
        return false;
    }
    copyFrom = data_;
    copyTo = data_ + size_;
    copyJump = &jump;
    // The handler must see the jump set for the whole copy: no store moves across it.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(to, data_ + from, n);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    copyJump = nullptr;
    return true;
}

} // namespace Dorvo
