/*
 * Talks to a PostgreSQL server through libpq: a Connection owns the link, runs statements, reads
 * rows one at a time and sends rows in bulk with COPY. Failures of the server surface as
 * RepositoryError, with the server's name in the message. CopyPipeline puts a worker thread and a
 * short queue in front of copyInRows(), so the caller can prepare rows while earlier ones are on
 * their way. Its order of use is copy() as often as needed, then finish() once, and the connection
 * belongs to the worker until that returns.
 */
#include "repository/Connection.h"

#include <libpq-fe.h>

#include <QStringList>

#include <atomic>
#include <exception>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace Dorvo::Repo {

RepositoryError::RepositoryError(const QString &server, const QString &reason, const QByteArray &sqlState)
    : DorvoError(QStringLiteral("The repository at %1 could not be used:\n%2").arg(server, reason)),
      server_(server), reason_(reason), sqlState_(sqlState)
{
}

// Gives a connection text fit for messages. A text without a password comes back unchanged;
// otherwise it is rebuilt from the options that have a value, in libpq's order and without
// quoting, so it is for reading and not for connecting. For example, "host=db password=x" becomes
// "host=db".
QString withoutPassword(const QString &conninfo)
{
    char *err = nullptr;
    PQconninfoOption *opts = PQconninfoParse(conninfo.toUtf8().constData(), &err);
    // The text itself is not repeated here, since a password in it could not be found and left
    // out.
    if (!opts) {
        PQfreemem(err);
        return QStringLiteral("(an unreadable connection text)");
    }
    bool hasPassword = false;
    for (PQconninfoOption *o = opts; o->keyword; ++o)
        hasPassword = hasPassword || (qstrcmp(o->keyword, "password") == 0 && o->val && *o->val);
    if (!hasPassword) {
        PQconninfoFree(opts);
        return conninfo;
    }
    QStringList parts;
    for (PQconninfoOption *o = opts; o->keyword; ++o) {
        if (!o->val || !*o->val || qstrcmp(o->keyword, "password") == 0)
            continue;
        parts << QString::fromUtf8(o->keyword) + u'=' + QString::fromUtf8(o->val);
    }
    PQconninfoFree(opts);
    return parts.join(u' ');
}

Result::~Result()
{
    if (r_)
        PQclear(r_);
}

int Result::rows() const { return PQntuples(r_); }
bool Result::isNull(int row, int col) const { return PQgetisnull(r_, row, col) != 0; }
// The pointer belongs to the result and ends with it. SQL NULL gives an empty string here, so
// isNull() is needed to tell the two apart.
const char *Result::value(int row, int col) const { return PQgetvalue(r_, row, col); }
int Result::length(int row, int col) const { return PQgetlength(r_, row, col); }
QString Result::text(int row, int col) const
{
    return QString::fromUtf8(PQgetvalue(r_, row, col), PQgetlength(r_, row, col));
}
int Result::status() const { return PQresultStatus(r_); }
// Reads up to the first character that is not part of a number, so NULL, an empty value and plain
// words all give 0.
long long Result::integer(int row, int col) const { return std::strtoll(PQgetvalue(r_, row, col), nullptr, 10); }

namespace {

QString trimmed(const char *msg)
{
    return QString::fromUtf8(msg ? msg : "").trimmed();
}

// Statement values as libpq takes them: text, or a null pointer for SQL NULL.
struct ParamArrays {
    // Holds pointers into params and copies nothing, so params must outlive the libpq call. An
    // empty text still has a pointer and arrives as an empty string, not as NULL.
    explicit ParamArrays(const std::vector<Param> &params)
    {
        values.reserve(params.size());
        lengths.reserve(params.size());
        for (const Param &p : params) {
            values.push_back(p ? p->constData() : nullptr);
            lengths.push_back(p ? static_cast<int>(p->size()) : 0);
        }
    }
    int count() const { return static_cast<int>(values.size()); }
    std::vector<const char *> values;
    std::vector<int> lengths;
};

} // namespace

Connection::Connection(const QString &conninfo, const QString &password)
{
    // The text is expanded as libpq expands a dbname; a password given apart overrides it.
    const QByteArray info = conninfo.toUtf8(), pw = password.toUtf8();
    // A later keyword wins over an earlier one, so the password has to follow dbname. Without a
    // password the null key ends the list there and the second value is not read.
    const char *keys[] = {"dbname", password.isEmpty() ? nullptr : "password", nullptr};
    const char *values[] = {info.constData(), pw.constData(), nullptr};
    c_ = PQconnectdbParams(keys, values, 1);
    if (c_ && PQstatus(c_) == CONNECTION_OK) {
        // Set before run() below, because fail() puts it into the message.
        server_ = QStringLiteral("%1:%2/%3")
                      .arg(QString::fromUtf8(PQhost(c_)), QString::fromUtf8(PQport(c_)), QString::fromUtf8(PQdb(c_)));
        // The text going in and out is converted as UTF-8 throughout, so the session has to use it
        // whatever the database encoding is.
        PQsetClientEncoding(c_, "UTF8");
        // The server's notices (an object already there, ...) are not the user's business.
        PQsetNoticeProcessor(c_, [](void *, const char *) {}, nullptr);
        // Exact floating-point text, ISO dates and UTC times whatever the server's defaults.
        run(QStringLiteral("SET extra_float_digits = 3; SET DateStyle = ISO; SET TimeZone = 'UTC'"));
        return;
    }
    // Message, host and port belong to the connection, so they are copied before PQfinish() frees
    // them.
    const QString reason = c_ ? trimmed(PQerrorMessage(c_)) : QStringLiteral("out of memory");
    const char *host = c_ ? PQhost(c_) : nullptr;
    server_ = host && *host ? QStringLiteral("%1:%2/%3").arg(QString::fromUtf8(host), QString::fromUtf8(PQport(c_)),
                                                            QString::fromUtf8(PQdb(c_)))
                            : withoutPassword(conninfo);
    if (server_.isEmpty())
        server_ = QStringLiteral("(the default server)");
    if (c_)
        PQfinish(c_);
    c_ = nullptr;
    throw RepositoryError(server_, reason);
}

Connection::~Connection()
{
    if (c_)
        PQfinish(c_);
}

void Connection::fail(const QString &reason, const QByteArray &sqlState) const
{
    throw RepositoryError(server_, reason, sqlState);
}

// Runs a single statement, with the parameter types left to the server and the values returned as
// text. A lost connection may give a null result, whose status libpq reports as a fatal error, so
// it ends in fail() as well.
Result Connection::exec(const char *sql, const std::vector<Param> &params)
{
    const ParamArrays a(params);
    Result r(PQexecParams(c_, sql, a.count(), nullptr, a.values.data(), a.lengths.data(), nullptr, 0));
    const ExecStatusType st = static_cast<ExecStatusType>(r.status());
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        fail(trimmed(PQerrorMessage(c_)));
    return r;
}

// Hands over rows as they arrive, so a large answer is never held whole. take() sees a result with
// one row, numbered 0, that is freed after the call. Rows may already have been taken when the
// server reports an error.
void Connection::execRows(const char *sql, const std::vector<Param> &params, const std::function<void(const Result &)> &take)
{
    const ParamArrays a(params);
    if (!PQsendQueryParams(c_, sql, a.count(), nullptr, a.values.data(), a.lengths.data(), nullptr, 0))
        fail(trimmed(PQerrorMessage(c_)));
    // Has to come straight after the send and before the first PQgetResult(), or libpq collects
    // the whole answer.
    PQsetSingleRowMode(c_);
    QString error;
    QByteArray state;
    bool stopped = false; // the caller threw: the rest is read and dropped
    std::exception_ptr thrown;
    // Three rows give three single-row results, then an empty one that closes the set, then null.
    // The loop must reach the null even after take() threw, or the connection would refuse the
    // next statement.
    while (pg_result *raw = PQgetResult(c_)) {
        const Result r(raw);
        const ExecStatusType st = static_cast<ExecStatusType>(r.status());
        if (st == PGRES_SINGLE_TUPLE) {
            if (stopped)
                continue;
            try {
                take(r);
            } catch (...) {
                thrown = std::current_exception();
                stopped = true;
            }
        } else if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK && error.isEmpty()) {
            error = trimmed(PQerrorMessage(c_));
            if (error.isEmpty())
                error = trimmed(PQresultErrorMessage(raw));
            if (const char *code = PQresultErrorField(raw, PG_DIAG_SQLSTATE))
                state = code;
        }
    }
    // The caller's own exception goes before an error of the server.
    if (thrown)
        std::rethrow_exception(thrown);
    if (!error.isEmpty())
        fail(error, state);
}

// Takes no values but, unlike exec(), accepts several statements separated by semicolons; the
// first that fails ends the run.
void Connection::run(const QString &sql)
{
    Result r(PQexec(c_, sql.toUtf8().constData()));
    const ExecStatusType st = static_cast<ExecStatusType>(r.status());
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        fail(trimmed(PQerrorMessage(c_)));
}

// fill() appends a row and returns true, or returns false at the end of the data.
void Connection::copyIn(const char *sql, const std::function<bool(QByteArray &)> &fill)
{
    copyInRows(sql, [&](QByteArray &buf, const std::function<void()> &rowDone) {
        while (fill(buf))
            rowDone();
    });
}

void Connection::copyInRows(const char *sql,
                            const std::function<void(QByteArray &buf, const std::function<void()> &rowDone)> &produce)
{
    {
        Result r(PQexec(c_, sql));
        if (static_cast<ExecStatusType>(r.status()) != PGRES_COPY_IN)
            fail(trimmed(PQerrorMessage(c_)));
    }
    QByteArray buf;
    // A buffer goes out once it reaches 1048576 bytes. The further 262144 give room for the row
    // that crosses that mark, so the buffer seldom has to grow.
    buf.reserve((1 << 20) + (1 << 18));
    const auto send = [&] {
        if (PQputCopyData(c_, buf.constData(), static_cast<int>(buf.size())) != 1)
            fail(trimmed(PQerrorMessage(c_)));
        buf.resize(0); // keeps its room
    };
    try {
        // A producer that never calls rowDone has its data sent in one piece afterwards, so that
        // piece must fit an int.
        produce(buf, [&] {
            if (buf.size() >= (1 << 20))
                send();
        });
        if (!buf.isEmpty())
            send();
    } catch (...) {
        // The server drops the rows sent; the caller's transaction is then failed.
        PQputCopyEnd(c_, "abandoned by the client");
        // The results are read to the end so that the connection can take a rollback next.
        while (PGresult *r = PQgetResult(c_))
            PQclear(r);
        throw;
    }
    if (PQputCopyEnd(c_, nullptr) != 1)
        fail(trimmed(PQerrorMessage(c_)));
    QString error;
    QByteArray state;
    // Ending the data only sends it off; whether the rows were accepted shows in these results.
    while (PGresult *r = PQgetResult(c_)) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK && error.isEmpty()) {
            error = trimmed(PQresultErrorMessage(r));
            state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
        }
        PQclear(r);
    }
    if (!error.isEmpty())
        fail(error, state);
}

// Does nothing outside a transaction. Errors are ignored, so it can be called while another
// exception is being handled.
void Connection::rollback() noexcept
{
    if (c_ && PQtransactionStatus(c_) != PQTRANS_IDLE)
        PQclear(PQexec(c_, "ROLLBACK"));
}

// The mutex guards the queue, the spare buffers, the two flags and the error; failed is atomic so
// that it can be read without it. The one condition serves both sides, the worker waiting for work
// and copy() waiting for room, hence notify_all(). The queue keeps the SQL as a bare pointer, so
// that text must outlive its step.
struct CopyPipeline::State {
    std::mutex m;
    std::condition_variable changed;
    std::deque<std::pair<const char *, QByteArray>> queue;
    std::vector<QByteArray> spare;
    bool ending = false;  // no more statements come
    bool stop = false;    // drop what is queued
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::thread worker;
};

CopyPipeline::CopyPipeline(Connection &db) : db_(db), s_(std::make_unique<State>())
{
    s_->worker = std::thread([this] { run(); });
}

// Without finish(), what is queued is dropped, a COPY already running is waited for and an error
// goes unreported. After finish() the thread is no longer joinable and there is nothing to wait
// for.
CopyPipeline::~CopyPipeline()
{
    {
        std::lock_guard lock(s_->m);
        s_->stop = true;
    }
    s_->changed.notify_all();
    if (s_->worker.joinable())
        s_->worker.join();
}

void CopyPipeline::run()
{
    for (;;) {
        std::pair<const char *, QByteArray> step;
        {
            std::unique_lock lock(s_->m);
            s_->changed.wait(lock, [&] { return s_->stop || s_->ending || !s_->queue.empty(); });
            // ending alone does not stop the worker: it leaves once the queue is empty too, while
            // stop leaves at once.
            if (s_->stop || s_->queue.empty())
                return;
            step = std::move(s_->queue.front());
            s_->queue.pop_front();
        }
        s_->changed.notify_all();
        // After a failure the steps are still taken off the queue but not sent, so a caller
        // waiting in copy() is not stuck.
        if (!s_->failed) {
            try {
                db_.copyInRows(step.first, [&](QByteArray &buf, const std::function<void()> &) { buf = step.second; });
            } catch (...) {
                std::lock_guard lock(s_->m);
                s_->error = std::current_exception();
                s_->failed = true;
            }
        }
        // The copy that shared these bytes ended with copyInRows(), so the emptied buffer keeps
        // its memory for spare() to hand out.
        step.second.resize(0);
        std::lock_guard lock(s_->m);
        s_->spare.push_back(std::move(step.second));
    }
}

// Waits while two statements are queued, with a third perhaps being sent. It does not report
// errors: ask failed() on the way and let finish() throw. It must not be called after finish(),
// when no worker is left to make room.
void CopyPipeline::copy(const char *sql, QByteArray rows)
{
    std::unique_lock lock(s_->m);
    // Two statements waiting keep the server busy; more would only hold memory.
    s_->changed.wait(lock, [&] { return s_->queue.size() < 2; });
    s_->queue.emplace_back(sql, std::move(rows));
    lock.unlock();
    s_->changed.notify_all();
}

QByteArray CopyPipeline::spare()
{
    std::lock_guard lock(s_->m);
    if (s_->spare.empty())
        return {};
    QByteArray out = std::move(s_->spare.back());
    s_->spare.pop_back();
    return out;
}

bool CopyPipeline::failed() const
{
    return s_->failed;
}

void CopyPipeline::finish()
{
    {
        std::lock_guard lock(s_->m);
        s_->ending = true;
    }
    s_->changed.notify_all();
    // The join also makes the worker's last writes visible, so error is read without the lock.
    s_->worker.join();
    if (s_->error)
        std::rethrow_exception(s_->error);
}

// Appends one value escaped for COPY's text format: a, tab, b becomes a, backslash, t, b. Bytes of
// longer UTF-8 characters never equal the four escaped ones. A value that reads \N gets its
// backslash doubled and so is not taken for NULL; column tabs, line ends and real NULLs are the
// caller's to write.
void appendCopyText(QByteArray &row, const QByteArray &utf8)
{
    // Runs without a character to escape go in whole.
    const char *p = utf8.constData();
    const char *const end = p + utf8.size();
    while (p < end) {
        const char *q = p;
        while (q < end && *q != '\\' && *q != '\t' && *q != '\n' && *q != '\r')
            ++q;
        row.append(p, q - p);
        if (q == end)
            break;
        switch (*q) {
        case '\\': row += "\\\\"; break;
        case '\t': row += "\\t"; break;
        case '\n': row += "\\n"; break;
        default: row += "\\r"; break;
        }
        p = q + 1;
    }
}

} // namespace Dorvo::Repo
