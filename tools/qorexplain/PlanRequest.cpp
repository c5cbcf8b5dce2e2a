#include "PlanRequest.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "entry/QLMessage.h"
#include "entry/RequestDamage.h"
#include "platform/cli/sqlcli.h"

namespace qortool {

namespace {

// Memory of the database-side conversion function, in units of 2048 bytes:
// enough for the large conversion function, as a viewer configures it.
constexpr std::int32_t kUdfMemory = 1000;

// The statement the in-memory database is queried with.
constexpr const char* kMemoryQuery = "SELECT SNAPSHOT FROM PLANS WHERE ID = 1";

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// The diagnostic the call-level interface keeps for a handle.
std::string cliMessage(SQLINTEGER handle) {
    SQLCHAR text[512];
    SQLSMALLINT length = 0;
    const SQLRETURN rc = qorcliLastError(handle, text, sizeof text, &length);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) return "unknown error";
    return reinterpret_cast<const char*>(text);
}

// An environment and a connection, released in reverse order.
class Connection {
public:
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() {
        if (connected_) SQLDisconnect(dbc_);
        if (dbc_ != 0) SQLFreeConnect(dbc_);
        if (env_ != 0) SQLFreeEnv(env_);
    }

    // dsn: the path of an SQLite database, or ":memory:".
    bool open(const std::string& dsn, std::string& error) {
        if (SQLAllocEnv(&env_) != SQL_SUCCESS) {
            env_ = 0;
            error = "cannot set up the call-level interface";
            return false;
        }
        if (SQLAllocConnect(env_, &dbc_) != SQL_SUCCESS) {
            dbc_ = 0;
            error = "cannot set up a connection: " + cliMessage(env_);
            return false;
        }
        std::string name = dsn;
        if (SQLConnect(dbc_, reinterpret_cast<SQLCHAR*>(name.data()), SQL_NTS, nullptr, 0, nullptr,
                       0) != SQL_SUCCESS) {
            error = cliMessage(dbc_);
            return false;
        }
        connected_ = true;
        return true;
    }

    SQLHDBC handle() const { return dbc_; }

private:
    SQLHENV env_ = 0;
    SQLHDBC dbc_ = 0;
    bool connected_ = false;
};

// A statement, dropped (with the locators it made) when it goes.
class Statement {
public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() {
        if (stmt_ != 0) SQLFreeStmt(stmt_, SQL_DROP);
    }

    bool allocate(SQLHDBC dbc, std::string& error) {
        if (SQLAllocStmt(dbc, &stmt_) != SQL_SUCCESS) {
            stmt_ = 0;
            error = cliMessage(dbc);
            return false;
        }
        return true;
    }

    // Runs text up to its first row (the interface takes a writable text:
    // it gets a copy).
    bool execute(const std::string& text, std::string& error) {
        std::string copy = text;
        if (SQLExecDirect(stmt_, reinterpret_cast<SQLCHAR*>(copy.data()),
                          static_cast<SQLINTEGER>(copy.size())) != SQL_SUCCESS) {
            error = cliMessage(stmt_);
            return false;
        }
        return true;
    }

    SQLHSTMT handle() const { return stmt_; }

private:
    SQLHSTMT stmt_ = 0;
};

// The bytes of a snapshot file, read in one pass into a buffer of the
// file's size, or an error message.
bool readSnapshotFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
    // Checked before opening: opening a pipe would wait for a writer.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        error = "cannot read snapshot file " + quoted(path) + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "cannot read snapshot file " + quoted(path) + ": not a regular file";
        return false;
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size > kMaxSnapshotFileBytes) {
        error = "snapshot file " + quoted(path) + " is too large (" + std::to_string(size) +
                " bytes; at most " + std::to_string(kMaxSnapshotFileBytes) + ")";
        return false;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!f) {
        error = "cannot read snapshot file " + quoted(path) + ": " + std::strerror(errno);
        return false;
    }
    bytes.resize(static_cast<std::size_t>(size));
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), f.get());
    if (std::ferror(f.get()) != 0) {
        error = "cannot read snapshot file " + quoted(path) + ": read error";
        return false;
    }
    // Fewer bytes than its size, or more: the file changed while it was read.
    if (got != bytes.size() || std::fgetc(f.get()) != EOF) {
        error = "cannot read snapshot file " + quoted(path) + ": it changed while it was read";
        return false;
    }
    return true;
}

// Stores the snapshot as row 1 of PLANS in the connection's database, as a
// bound parameter: the bytes go to the database as they are.
bool storeSnapshot(SQLHDBC dbc, const std::vector<std::uint8_t>& bytes, std::string& error) {
    Statement create;
    if (!create.allocate(dbc, error)) return false;
    if (!create.execute("CREATE TABLE PLANS(ID INTEGER, SNAPSHOT BLOB)", error)) return false;

    Statement store;
    if (!store.allocate(dbc, error)) return false;
    std::string insert = "INSERT INTO PLANS VALUES(1, ?)";
    SQLINTEGER length = static_cast<SQLINTEGER>(bytes.size());
    if (SQLPrepare(store.handle(), reinterpret_cast<SQLCHAR*>(insert.data()), SQL_NTS) != SQL_SUCCESS ||
        SQLBindParameter(store.handle(), 1, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_BLOB,
                         static_cast<SQLUINTEGER>(bytes.size()), 0,
                         const_cast<std::uint8_t*>(bytes.data()), 0, &length) != SQL_SUCCESS ||
        SQLExecute(store.handle()) != SQL_SUCCESS) {
        error = "cannot store the snapshot in memory: " + cliMessage(store.handle());
        return false;
    }
    return true;
}

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string trimmed(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])) != 0) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])) != 0) --end;
    return text.substr(begin, end - begin);
}

// Whether the statement is a query: only those are run on a database the
// caller names, so that the tool never changes it.
bool isSelect(const std::string& query) {
    const std::string t = upper(trimmed(query));
    return t.rfind("SELECT", 0) == 0 && (t.size() == 6 || std::isspace(static_cast<unsigned char>(t[6])) != 0);
}

// The select list of a query, as the viewer passes it: the text between
// SELECT and FROM, upper-cased ("SNAPSHOT" allows the code-page conversion).
std::string selectListOf(const std::string& query) {
    const std::string t = upper(query);
    const std::size_t select = t.find("SELECT");
    if (select == std::string::npos) return "";
    const std::size_t begin = select + 6;
    std::size_t end = t.find(" FROM ", begin);
    if (end == std::string::npos) end = t.size();
    return trimmed(t.substr(begin, end - begin));
}

// Runs the query once on its own to tell the caller what the request will
// meet: no row, or a null value; length receives the value's size. Fails
// (with a message) when the query does not run or selects no column.
bool probeQuery(SQLHDBC dbc, const std::string& query, std::string& note, std::size_t& length,
                std::string& error) {
    Statement probe;
    if (!probe.allocate(dbc, error)) return false;
    if (!probe.execute(query, error)) return false;
    SQLSMALLINT type = 0;
    if (SQLDescribeCol(probe.handle(), 1, nullptr, 0, nullptr, &type, nullptr, nullptr, nullptr) !=
        SQL_SUCCESS) {
        error = "the query selects no column: " + cliMessage(probe.handle());
        return false;
    }
    unsigned char first = 0;
    SQLINTEGER indicator = 0;
    if (SQLBindCol(probe.handle(), 1, SQL_C_BINARY, &first, 1, &indicator) != SQL_SUCCESS) {
        error = cliMessage(probe.handle());
        return false;
    }
    const SQLRETURN fetched = SQLFetch(probe.handle());
    if (fetched == SQL_NO_DATA_FOUND) {
        note = "the query selects no row";
    } else if ((fetched == SQL_SUCCESS || fetched == SQL_SUCCESS_WITH_INFO) && indicator == SQL_NULL_DATA) {
        note = "the selected snapshot is null";
    } else if (fetched == SQL_SUCCESS || fetched == SQL_SUCCESS_WITH_INFO) {
        length = indicator > 0 ? static_cast<std::size_t>(indicator) : 0;
        // SQLDescribeCol reports the type of the row it stands on now.
        if (type != SQL_BLOB && type != SQL_CLOB) {
            note = "the query's first column is not a large object (SQL type " + std::to_string(type) + ")";
        }
    } else {
        error = "cannot fetch the query's row: " + cliMessage(probe.handle());
        return false;
    }
    return true;
}

// The first column of the query's first row, of the length the probe
// found, for what the plan header reads of the snapshot itself; empty when
// it cannot be had.
std::vector<std::uint8_t> firstValue(SQLHDBC dbc, const std::string& query, std::size_t length) {
    std::vector<std::uint8_t> bytes;
    if (length == 0 || length > kMaxSnapshotFileBytes) return bytes;
    std::string error;
    Statement statement;
    if (!statement.allocate(dbc, error) || !statement.execute(query, error)) return bytes;
    bytes.assign(length, 0);
    SQLINTEGER indicator = 0;
    const SQLRETURN fetched =
        SQLBindCol(statement.handle(), 1, SQL_C_BINARY, bytes.data(), static_cast<SQLINTEGER>(length), &indicator) ==
                SQL_SUCCESS
            ? SQLFetch(statement.handle())
            : SQL_ERROR;
    if ((fetched != SQL_SUCCESS && fetched != SQL_SUCCESS_WITH_INFO) || indicator <= 0) return {};
    bytes.resize(std::min(length, static_cast<std::size_t>(indicator)));
    return bytes;
}

// Opens the viewer's statement on query and calls the driver.
bool callDriver(SQLHDBC dbc, const std::string& query, PlanResponse& response, std::string& error) {
    Statement viewer;
    if (!viewer.allocate(dbc, error)) return false;
    if (!viewer.execute(query, error)) return false;

    std::string user = loginName();
    std::string statementText = query;
    std::string selectList = selectListOf(query);
    char version[] = "0";
    QLMessage m;
    m.userid = user.data();
    m.stmtText = statementText.data();
    m.selectList = selectList.data();
    m.version2 = version;
    m.stmtHandle = viewer.handle();
    m.jdbcHandle = dbc;
    m.udfMemSz = kUdfMemory;
    m.rc = 1;
    jdbc_QL_processBLOB(m);
    if (const SnapshotDamage* damage = lastRequestDamage()) response.damage = *damage;

    response.made = true;
    response.rc = m.rc;
    if (m.rc == 0) {
        if (m.pGlobalInfo != nullptr) {
            response.globalInfo.assign(m.pGlobalInfo, m.pGlobalInfo + m.globalInfoLength);
        }
        if (m.pFlatNodes != nullptr) {
            response.flatNodes.assign(m.pFlatNodes, m.pFlatNodes + m.flatNodesLength);
        }
    }
    delete[] m.pGlobalInfo;
    delete[] m.pFlatNodes;
    return true;
}

PlanResponse failure(std::string message) {
    PlanResponse r;
    r.made = false;
    r.exitCode = kExitUsage;
    r.error = std::move(message);
    return r;
}

PlanResponse fromFile(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!readSnapshotFile(path, bytes, error)) return failure(error);
    Connection connection;
    if (!connection.open(":memory:", error)) return failure("cannot open an in-memory database: " + error);
    if (!storeSnapshot(connection.handle(), bytes, error)) return failure(error);
    PlanResponse response;
    if (!callDriver(connection.handle(), kMemoryQuery, response, error)) {
        return failure("cannot query the in-memory database: " + error);
    }
    response.snapshot = std::move(bytes);
    return response;
}

PlanResponse fromDatabase(const std::string& path, const std::string& query) {
    // Connecting would create a missing database: check it first.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        return failure("cannot open database " + quoted(path) + ": " + std::strerror(errno));
    }
    if (!S_ISREG(st.st_mode)) return failure("cannot open database " + quoted(path) + ": not a regular file");
    if (::access(path.c_str(), R_OK) != 0) {
        return failure("cannot open database " + quoted(path) + ": " + std::strerror(errno));
    }
    if (!isSelect(query)) return failure("the query must be a SELECT statement: " + quoted(query));

    std::string error;
    Connection connection;
    if (!connection.open(path, error)) return failure("cannot open database " + quoted(path) + ": " + error);
    std::string note;
    std::size_t length = 0;
    if (!probeQuery(connection.handle(), query, note, length, error)) {
        return failure("cannot run the query on database " + quoted(path) + ": " + error);
    }
    PlanResponse response;
    if (!callDriver(connection.handle(), query, response, error)) {
        return failure("cannot run the query on database " + quoted(path) + ": " + error);
    }
    response.note = note;
    if (note.empty() && response.rc == 0) response.snapshot = firstValue(connection.handle(), query, length);
    return response;
}

}  // namespace

PlanResponse requestPlan(const PlanSource& source) {
    if (!source.snapshotFile.empty()) return fromFile(source.snapshotFile);
    return fromDatabase(source.database, source.query);
}

std::string describePlanCode(std::int32_t rc) {
    switch (rc) {
        case 0: return "success";
        case -1: return "the snapshot could not be decoded (rc -1)";
        case 100: return "no data: the statement has no row or the snapshot could not be read (rc 100)";
        default: return "a call-level-interface call failed (rc " + std::to_string(rc) + ")";
    }
}

std::string describeDamage(const SnapshotDamage& damage) {
    if (!damage.found) return "";
    return "the snapshot is damaged " + damage.describe();
}

std::string loginName() {
    if (const char* user = std::getenv("USER"); user != nullptr && user[0] != '\0') return user;
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_name != nullptr) return pw->pw_name;
    return "";
}

}  // namespace qortool
