// The tests a printout draws, in its order, handed out one at a time: a printout of a
// long file lays its pages out twice without holding the file's records in memory.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace Dorvo {

struct Row;

class RowSource {
public:
    // row(i) gives the i-th test; what it returns holds until the next call. It may throw
    // DorvoError (a file that no longer reads as it did).
    RowSource(size_t count, std::function<const Row &(size_t i)> row) : count_(count), row_(std::move(row)) {}
    // Rows already in memory (the loaded table's); the vector must outlive the source.
    static RowSource of(const std::vector<const Row *> &rows)
    {
        return RowSource(rows.size(), [&rows](size_t i) -> const Row & { return *rows[i]; });
    }

    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    const Row &operator[](size_t i) const { return row_(i); }

private:
    size_t count_;
    std::function<const Row &(size_t)> row_;
};

} // namespace Dorvo
