// A file read through a read-only mapping: many short reads at scattered places cost a
// copy each instead of a system call each. Should the file shrink under the mapping (a
// program outside ours truncating it), a read of the part gone fails instead of the
// process being killed by the fault.
#pragma once

#include <QtGlobal>

#include <cstddef>

namespace Dorvo {

class MappedFile {
public:
    // Maps size bytes of fd from its start; empty (mapped() false) when it cannot.
    MappedFile(int fd, qint64 size);
    ~MappedFile();
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;

    bool mapped() const { return data_ != nullptr; }
    // Copies n bytes from offset `from` to `to`: false when they are not all in the
    // mapping or not in the file any more (`to` then holds a part of them at most).
    bool copy(char *to, qint64 from, size_t n) const;

private:
    const char *data_ = nullptr;
    size_t size_ = 0;
};

} // namespace Dorvo
