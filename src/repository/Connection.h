// One connection to the department's PostgreSQL server through libpq: every statement
// with values goes through exec() with parameters, bulk rows through copyIn().
#pragma once

#include "model/Common.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct pg_conn;
struct pg_result;

namespace Dorvo::Repo {

// A failure naming the server (never its password) and the reason.
class RepositoryError : public DorvoError {
public:
    RepositoryError(const QString &server, const QString &reason, const QByteArray &sqlState = {});
    const QString &server() const { return server_; }
    const QString &reason() const { return reason_; }
    // The server's five-character code of the error, when the server reported one.
    const QByteArray &sqlState() const { return sqlState_; }

private:
    QString server_, reason_;
    QByteArray sqlState_;
};

// A connection text with its password left out, for messages and settings: the text
// itself when it holds none, else its key=value form without it.
QString withoutPassword(const QString &conninfo);

using Param = std::optional<QByteArray>; // nullopt: SQL NULL

class Result {
public:
    explicit Result(pg_result *r) : r_(r) {}
    Result(Result &&o) noexcept : r_(o.r_) { o.r_ = nullptr; }
    Result(const Result &) = delete;
    ~Result();
    int rows() const;
    bool isNull(int row, int col) const;
    const char *value(int row, int col) const; // "" for NULL
    int length(int row, int col) const;
    QString text(int row, int col) const;
    long long integer(int row, int col) const;
    // PQresultStatus of the result.
    int status() const;

private:
    pg_result *r_;
};

class Connection {
public:
    // conninfo: a URI, key=value pairs, or empty for the PG* variables and service files.
    // password, when given, is used instead of one in the text or the password file.
    explicit Connection(const QString &conninfo, const QString &password = {});
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // host:port/database of the server, for messages.
    const QString &server() const { return server_; }

    Result exec(const char *sql, const std::vector<Param> &params = {});
    // The same, each row of the result handed over as it arrives (a result of one row),
    // so that a large result is never held whole.
    void execRows(const char *sql, const std::vector<Param> &params, const std::function<void(const Result &)> &take);
    // Statements without values (the program's own DDL).
    void run(const QString &sql);
    // COPY ... FROM STDIN: fill appends rows (COPY text form) to its buffer and returns
    // false when there are no more; the buffer is sent whenever it grows large.
    void copyIn(const char *sql, const std::function<bool(QByteArray &)> &fill);
    // The same for rows made by a loop of the caller's: produce appends rows to the buffer
    // and calls rowDone after each; the buffer is sent whenever it has grown large.
    void copyInRows(const char *sql,
                    const std::function<void(QByteArray &buf, const std::function<void()> &rowDone)> &produce);
    // Leaves a transaction that failed or was abandoned; never throws.
    void rollback() noexcept;

private:
    [[noreturn]] void fail(const QString &reason, const QByteArray &sqlState = {}) const;
    pg_conn *c_ = nullptr;
    QString server_;
};

// COPY statements of finished rows, run in turn on a thread of their own: the caller
// makes the next rows while the server takes these. The connection belongs to the
// pipeline until finish() has returned or the pipeline is gone.
class CopyPipeline {
public:
    explicit CopyPipeline(Connection &db);
    // Lets the statement under way end and drops those not started.
    ~CopyPipeline();
    CopyPipeline(const CopyPipeline &) = delete;
    CopyPipeline &operator=(const CopyPipeline &) = delete;

    // Queues COPY ... FROM STDIN (sql lives as long as the pipeline) with all its rows;
    // waits while a few are queued. Once one failed, the rest are dropped.
    void copy(const char *sql, QByteArray rows);
    // An empty buffer for the next rows: one a statement has sent, with its room, when
    // there is one (fresh memory costs more to fill than the rows themselves).
    QByteArray spare();
    // Whether a statement failed so far.
    bool failed() const;
    // Waits for every statement; throws the first failure.
    void finish();

private:
    struct State;
    void run();
    Connection &db_;
    std::unique_ptr<State> s_;
};

// Appends a value to a COPY text row, escaped: backslash, tab, line feed, carriage return.
void appendCopyText(QByteArray &row, const QByteArray &utf8);
inline void appendCopyNull(QByteArray &row) { row += "\\N"; }

} // namespace Dorvo::Repo
