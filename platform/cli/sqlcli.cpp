// Call-level interface over SQLite: handles, statements, bound columns and
// large-object locators.
//
// Locking: one process-wide registry maps handle numbers to their objects
// under its own mutex. Each connection has a mutex that guards its database,
// its statements and its locators; the registry mutex is never held while a
// connection mutex is being acquired, so the order is always connection
// first, registry second.
#include "platform/cli/sqlcli.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/cli/stringrecords.h"

namespace {

// ---- Per-thread state: current connection and test hooks -----------------

struct ForcedReturn {
    SQLRETURN rc;
    // Matching calls that still pass through before the forced code applies.
    int callsToSkip;
};

// Kept per thread, so hooks and call counts set on one thread never affect another;
// currentConnection is written only by SQLSetConnection.
struct ThreadState {
    SQLHDBC currentConnection = 0;
    std::unordered_map<std::string, long> calls;
    std::unordered_map<std::string, ForcedReturn> forced;
};

ThreadState& threadState() {
    thread_local ThreadState state;
    return state;
}

// Counts the call and answers whether a forced return code applies to it.
bool takeForcedReturn(const char* function, SQLRETURN& rc) {
    // Every call is counted, forced or not; with callsToSkip 2 the first two calls run normally
    // and the third gets the code, and the entry is then erased, so each forcing applies once.
    ThreadState& state = threadState();
    std::string name(function);
    ++state.calls[name];
    auto it = state.forced.find(name);
    if (it == state.forced.end()) return false;
    if (it->second.callsToSkip > 0) {
        --it->second.callsToSkip;
        return false;
    }
    rc = it->second.rc;
    state.forced.erase(it);
    return true;
}

// Runs one CLI call: counts it, applies a forced return code, and keeps
// every exception inside.
template <typename Body>
SQLRETURN cliCall(const char* function, Body&& body) noexcept {
    try {
        SQLRETURN forced = SQL_SUCCESS;
        bool isForced = takeForcedReturn(function, forced);
        // A forced failure code returns before the body runs, so the call changes no state and
        // sets no message.
        if (isForced && forced != SQL_SUCCESS && forced != SQL_SUCCESS_WITH_INFO) return forced;
        SQLRETURN rc = body();
        // A forced success code such as SQL_SUCCESS_WITH_INFO runs the body and replaces its
        // result only when the body itself succeeded; a real failure still wins.
        if (isForced && (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO)) return forced;
        return rc;
    } catch (...) {
        return SQL_ERROR;
    }
}

// ---- Objects behind the handles ------------------------------------------

struct SqliteCloser {
    // sqlite3_close_v2 defers the close while prepared statements remain, so the order of
    // destruction cannot leave a live statement on a closed database.
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct SqliteFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Database = std::unique_ptr<sqlite3, SqliteCloser>;
using Prepared = std::unique_ptr<sqlite3_stmt, SqliteFinalizer>;

struct Environment {
    // Live connections allocated from this environment; SQLFreeEnv refuses while the count is
    // above zero.
    int connections = 0;
    std::string lastError;
};

// The caller's target buffers for a bound column, written on each fetch; targetMax is checked only
// for character and binary targets.
struct Binding {
    SQLSMALLINT targetType;
    SQLPOINTER target;
    SQLINTEGER targetMax;
    SQLINTEGER* indicator;
};

// run moves a statement to firstRow or exhausted; fetch moves firstRow to onRow without stepping,
// because run has already stepped onto that row.
enum class Cursor {
    closed,      // nothing executed, or closed
    firstRow,    // executed; the first row waits for the first fetch
    onRow,       // positioned on a fetched row
    exhausted,   // no further row
};

// A parameter binding: the caller's buffers, read when the statement runs.
struct Parameter {
    SQLSMALLINT valueType;
    SQLSMALLINT parameterType;
    SQLUINTEGER columnSize;
    SQLPOINTER value;
    SQLINTEGER bufferLength;
    SQLINTEGER* lengthOrIndicator;
};

struct Statement {
    Prepared prepared;
    // Prepared by SQLPrepare (kept when the cursor closes, runs again with
    // SQLExecute) rather than by SQLExecDirect.
    bool keepsPreparation = false;
    Cursor cursor = Cursor::closed;
    // Storage classes of the row the statement stands on, taken before any
    // conversion of its values.
    std::vector<int> rowTypes;
    // Ordered by column number, so fetch fills bound columns in ascending order.
    std::map<SQLUSMALLINT, Binding> bindings;
    std::map<SQLUSMALLINT, Parameter> parameters;
    std::vector<SQLINTEGER> locators;  // created by this statement's fetches
    // Message of the last call on this statement; withStatement clears it at the start of each
    // call.
    std::string lastError;
};

// Holds a copy of the value's bytes taken at fetch time, so it stays readable after the cursor
// moves on, until the statement's next prepare, execute or drop frees it.
struct Locator {
    SQLSMALLINT type;  // SQL_C_BLOB_LOCATOR or SQL_C_CLOB_LOCATOR
    std::vector<unsigned char> bytes;
};

struct Connection {
    explicit Connection(SQLHENV owner) : environment(owner) {}

    // Guards every member below; taken before the registry mutex whenever both are held.
    std::mutex mutex;
    const SQLHENV environment;
    // Set by SQLFreeConnect under the mutex, so a caller that found the shared_ptr before the free
    // sees an invalid handle once it gets the lock.
    bool freed = false;
    std::string lastError;
    // Declared before the statements so that the statements go first.
    Database db;
    std::unordered_map<SQLHSTMT, Statement> statements;
    std::unordered_map<SQLINTEGER, Locator> locators;
    // Locator numbers run from 1 within a connection and are never reused, so 0 never names a
    // locator.
    SQLINTEGER lastLocator = 0;
};

// One counter numbers environments, connections and statements alike, so a number names at most
// one object of any kind; qorcliLastError looks a handle up in all three maps on that basis.
struct Registry {
    std::mutex mutex;
    SQLINTEGER lastHandle = 0;
    std::unordered_map<SQLINTEGER, Environment> environments;
    std::unordered_map<SQLINTEGER, std::shared_ptr<Connection>> connections;
    // Statement handle -> its connection, which holds the statement.
    std::unordered_map<SQLINTEGER, std::shared_ptr<Connection>> statementConnections;

    // A new handle number, 0 when the numbers are used up.
    SQLINTEGER newHandle() {
        // Numbers are never reused: once the largest SQLINTEGER has been handed out, every
        // allocation fails.
        if (lastHandle == std::numeric_limits<SQLINTEGER>::max()) return 0;
        return ++lastHandle;
    }
};

Registry& registry() {
    static Registry instance;
    return instance;
}

// The shared_ptr is copied and the registry mutex released before the caller locks the connection,
// which keeps to the lock order.
std::shared_ptr<Connection> findConnection(SQLHDBC dbc) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.connections.find(dbc);
    return it == r.connections.end() ? nullptr : it->second;
}

std::shared_ptr<Connection> findConnectionOfStatement(SQLHSTMT stmt) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.statementConnections.find(stmt);
    return it == r.statementConnections.end() ? nullptr : it->second;
}

SQLRETURN fail(std::string& lastError, std::string text) {
    // Each error path stores its message on the handle the call was made on and answers SQL_ERROR.
    lastError = std::move(text);
    return SQL_ERROR;
}

// Runs body(connection) under the connection's lock; unknown or freed: -2.
template <typename Body>
SQLRETURN withConnection(SQLHDBC dbc, Body&& body) {
    std::shared_ptr<Connection> connection = findConnection(dbc);
    if (!connection) return SQL_INVALID_HANDLE;
    std::lock_guard<std::mutex> lock(connection->mutex);
    // Checked after locking, because SQLFreeConnect may have run between the lookup and the lock.
    if (connection->freed) return SQL_INVALID_HANDLE;
    // Clearing here makes the message describe only the most recent call on the handle.
    connection->lastError.clear();
    return body(*connection);
}

// Runs body(connection, statement) under the connection's lock.
template <typename Body>
SQLRETURN withStatement(SQLHSTMT stmt, Body&& body) {
    std::shared_ptr<Connection> connection = findConnectionOfStatement(stmt);
    if (!connection) return SQL_INVALID_HANDLE;
    std::lock_guard<std::mutex> lock(connection->mutex);
    // Looked up again under the connection lock: a drop or disconnect between the registry lookup
    // and the lock leaves the statement gone and gives an invalid handle.
    auto it = connection->statements.find(stmt);
    if (it == connection->statements.end()) return SQL_INVALID_HANDLE;
    it->second.lastError.clear();
    return body(*connection, it->second);
}

// Copies text into a NUL-terminated buffer of capacity bytes; true when it
// had to be cut.
bool copyText(const char* text, std::size_t length, SQLCHAR* buffer, std::size_t capacity) {
    // With a null buffer nothing is written and no cut is reported; with capacity 0 nothing is
    // written and any text counts as cut.
    if (buffer == nullptr || capacity == 0) return buffer != nullptr && length > 0;
    // One byte is kept for the terminator: "hello" into 4 bytes gives "hel" and true.
    std::size_t copied = std::min(length, capacity - 1);
    if (copied > 0) std::memcpy(buffer, text, copied);
    buffer[copied] = 0;
    return copied < length;
}

// Lengths above the largest SQLSMALLINT are reported as that largest value.
SQLSMALLINT clampToSmall(std::size_t value) {
    return static_cast<SQLSMALLINT>(
        std::min<std::size_t>(value, std::numeric_limits<SQLSMALLINT>::max()));
}

void freeLocatorsOf(Connection& connection, Statement& statement) {
    // Numbers erased here are gone for every statement of the connection; a later read of one
    // fails as an unknown locator.
    for (SQLINTEGER locator : statement.locators) connection.locators.erase(locator);
    statement.locators.clear();
}

// Ends the cursor. A statement that SQLPrepare prepared stays prepared,
// without the parameter values of its last run.
void closeCursor(Statement& statement) {
    // Reset rewinds to before the first step, and clear_bindings drops the values, including any
    // bound in place; a statement from SQLExecDirect is finalized instead.
    if (statement.keepsPreparation && statement.prepared) {
        sqlite3_reset(statement.prepared.get());
        sqlite3_clear_bindings(statement.prepared.get());
    } else {
        statement.prepared.reset();
    }
    statement.cursor = Cursor::closed;
    statement.rowTypes.clear();
}

// Drops the statement's preparation and cursor.
void unprepare(Statement& statement) {
    // Clearing the flag first makes closeCursor finalize rather than reset.
    statement.keepsPreparation = false;
    closeCursor(statement);
}

// Taken right after each step, because reading a value as text or blob can change what
// sqlite3_column_type reports for it.
void recordRowTypes(Statement& statement) {
    sqlite3_stmt* st = statement.prepared.get();
    int columns = sqlite3_column_count(st);
    // Sized to the column count, so fillBinding can index it by any column below that count.
    statement.rowTypes.assign(static_cast<std::size_t>(columns), SQLITE_NULL);
    for (int i = 0; i < columns; ++i) {
        statement.rowTypes[static_cast<std::size_t>(i)] = sqlite3_column_type(st, i);
    }
}

// Finalizes the statements of the connection, frees its locators and closes
// the database; returns the statement handles that became invalid.
std::vector<SQLHSTMT> disconnect(Connection& connection) {
    std::vector<SQLHSTMT> handles;
    handles.reserve(connection.statements.size());
    for (const auto& entry : connection.statements) handles.push_back(entry.first);
    // Statements are finalized before the database is closed; the connection keeps its environment
    // and may connect again.
    connection.statements.clear();
    connection.locators.clear();
    connection.db.reset();
    // The caller removes these handles from the registry, taking the registry mutex after the
    // connection mutex, as the lock order allows.
    return handles;
}

void forgetStatements(const std::vector<SQLHSTMT>& handles) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (SQLHSTMT handle : handles) r.statementConnections.erase(handle);
}

// Text length argument: SQL_NTS or a non-negative count.
bool textLength(const SQLCHAR* text, SQLINTEGER given, std::size_t& length) {
    if (text == nullptr) return false;
    // A NUL-terminated text must fit the int length that sqlite3_prepare_v2 takes; an explicit
    // count is used as given.
    if (given == SQL_NTS) {
        length = std::strlen(reinterpret_cast<const char*>(text));
        return length <= static_cast<std::size_t>(std::numeric_limits<int>::max());
    }
    if (given < 0) return false;
    length = static_cast<std::size_t>(given);
    return true;
}

// ---- Describe --------------------------------------------------------------

bool declaredTypeContains(const std::string& upper, const char* word) {
    return upper.find(word) != std::string::npos;
}

// Declared types are matched by substring in this order, so INT wins: VARCHAR(10) gives SQL_CLOB,
// FLOATING POINT gives SQL_INTEGER because it contains INT, and a declared type matching none
// falls through to the row.
SQLSMALLINT sqlTypeOf(const Statement& statement, int column) {
    const char* declared = sqlite3_column_decltype(statement.prepared.get(), column);
    if (declared != nullptr) {
        std::string upper(declared);
        for (char& c : upper) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        if (declaredTypeContains(upper, "INT")) return SQL_INTEGER;
        if (declaredTypeContains(upper, "CHAR") || declaredTypeContains(upper, "CLOB") ||
            declaredTypeContains(upper, "TEXT")) {
            return SQL_CLOB;
        }
        if (declaredTypeContains(upper, "BLOB")) return SQL_BLOB;
        if (declaredTypeContains(upper, "REAL") || declaredTypeContains(upper, "FLOA") ||
            declaredTypeContains(upper, "DOUB")) {
            return SQL_DOUBLE;
        }
    }
    // Without a usable declared type, as for an expression, the storage class of the current row
    // decides; before a row or on NULL the answer is SQL_VARCHAR.
    std::size_t index = static_cast<std::size_t>(column);
    if (index >= statement.rowTypes.size()) return SQL_VARCHAR;
    switch (statement.rowTypes[index]) {
        case SQLITE_INTEGER: return SQL_INTEGER;
        case SQLITE_FLOAT: return SQL_DOUBLE;
        case SQLITE_TEXT: return SQL_CLOB;
        case SQLITE_BLOB: return SQL_BLOB;
        default: return SQL_VARCHAR;
    }
}

SQLUINTEGER columnSizeOf(SQLSMALLINT sqlType) {
    if (sqlType == SQL_INTEGER) return 10;
    if (sqlType == SQL_DOUBLE) return 15;
    // Other types report the largest SQLINTEGER as their size.
    return static_cast<SQLUINTEGER>(std::numeric_limits<SQLINTEGER>::max());
}

// ---- Fetch -----------------------------------------------------------------

bool isLocatorType(SQLSMALLINT type) {
    return type == SQL_C_BLOB_LOCATOR || type == SQL_C_CLOB_LOCATOR;
}

// Fills one bound column from the current row; SQL_SUCCESS_WITH_INFO when a
// value was cut to fit its buffer.
SQLRETURN fillBinding(Connection& connection, Statement& statement, SQLUSMALLINT column,
                      const Binding& binding) {
    sqlite3_stmt* st = statement.prepared.get();
    int index = static_cast<int>(column) - 1;
    // A binding made before the statement was prepared is checked here, since SQLBindCol could not
    // check it then.
    if (index >= sqlite3_column_count(st)) {
        return fail(statement.lastError,
                    "bound column " + std::to_string(column) + " is not in the result");
    }
    if (statement.rowTypes[static_cast<std::size_t>(index)] == SQLITE_NULL) {
        if (binding.indicator == nullptr) {
            // A NULL can be reported only through an indicator, so without one the fetch fails.
            return fail(statement.lastError, "null value in column " + std::to_string(column) +
                                                 " and no indicator bound");
        }
        *binding.indicator = SQL_NULL_DATA;
        // A locator target gets 0, which is never a locator number, so a NULL cannot be taken for
        // a value.
        if (isLocatorType(binding.targetType)) {
            SQLINTEGER none = 0;
            std::memcpy(binding.target, &none, sizeof none);
        }
        return SQL_SUCCESS;
    }

    switch (binding.targetType) {
        case SQL_C_CHAR:
        case SQL_C_BINARY: {
            bool character = binding.targetType == SQL_C_CHAR;
            // The text or blob pointer is fetched before sqlite3_column_bytes, so the byte count
            // matches the form just produced.
            const void* value = character ? static_cast<const void*>(sqlite3_column_text(st, index))
                                          : sqlite3_column_blob(st, index);
            int bytes = sqlite3_column_bytes(st, index);
            if (value == nullptr && bytes > 0) return fail(statement.lastError, "out of memory");
            std::size_t length = bytes > 0 ? static_cast<std::size_t>(bytes) : 0;
            std::size_t capacity = static_cast<std::size_t>(binding.targetMax);
            bool truncated = false;
            if (character) {
                truncated = copyText(static_cast<const char*>(value), length,
                                     static_cast<SQLCHAR*>(binding.target), capacity);
            } else {
                std::size_t copied = std::min(length, capacity);
                if (copied > 0) std::memcpy(binding.target, value, copied);
                truncated = copied < length;
            }
            // The indicator gets the full length, not the copied one: a 10-byte value in a 4-byte
            // binary buffer copies 4, sets 10 and answers SQL_SUCCESS_WITH_INFO.
            if (binding.indicator != nullptr) *binding.indicator = static_cast<SQLINTEGER>(length);
            return truncated ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
        }
        case SQL_C_LONG: {
            sqlite3_int64 value = sqlite3_column_int64(st, index);
            // A value outside SQLINTEGER's range fails instead of wrapping.
            if (value < std::numeric_limits<SQLINTEGER>::min() ||
                value > std::numeric_limits<SQLINTEGER>::max()) {
                return fail(statement.lastError,
                            "value of column " + std::to_string(column) + " out of range");
            }
            SQLINTEGER narrow = static_cast<SQLINTEGER>(value);
            std::memcpy(binding.target, &narrow, sizeof narrow);
            if (binding.indicator != nullptr) *binding.indicator = sizeof narrow;
            return SQL_SUCCESS;
        }
        case SQL_C_DOUBLE: {
            double value = sqlite3_column_double(st, index);
            std::memcpy(binding.target, &value, sizeof value);
            if (binding.indicator != nullptr) *binding.indicator = sizeof value;
            return SQL_SUCCESS;
        }
        default: {  // a locator
            // Checked before anything is allocated, so running out leaves no half-made locator.
            if (connection.lastLocator == std::numeric_limits<SQLINTEGER>::max()) {
                return fail(statement.lastError, "no locator numbers left");
            }
            const void* value = sqlite3_column_blob(st, index);
            int bytes = sqlite3_column_bytes(st, index);
            if (value == nullptr && bytes > 0) return fail(statement.lastError, "out of memory");
            const unsigned char* begin = static_cast<const unsigned char*>(value);
            Locator locator{binding.targetType, {}};
            if (bytes > 0) locator.bytes.assign(begin, begin + bytes);
            // Reserving first means push_back cannot throw once the locator is in the connection's
            // map, so the statement's list and the map stay in step.
            statement.locators.reserve(statement.locators.size() + 1);
            SQLINTEGER number = connection.lastLocator + 1;
            connection.locators.emplace(number, std::move(locator));
            connection.lastLocator = number;
            statement.locators.push_back(number);
            std::memcpy(binding.target, &number, sizeof number);
            if (binding.indicator != nullptr) *binding.indicator = sizeof number;
            return SQL_SUCCESS;
        }
    }
}

SQLRETURN fetch(Connection& connection, Statement& statement) {
    if (statement.cursor == Cursor::closed || !statement.prepared) {
        return fail(statement.lastError, "no open cursor");
    }
    sqlite3_stmt* st = statement.prepared.get();
    // A statement without result columns, such as an INSERT, has nothing to fetch even after it
    // ran.
    if (sqlite3_column_count(st) == 0) return fail(statement.lastError, "no result set");
    switch (statement.cursor) {
        case Cursor::firstRow:
            // run stepped onto the first row and recorded its rowTypes.
            statement.cursor = Cursor::onRow;
            break;
        case Cursor::onRow: {
            int rc = sqlite3_step(st);
            if (rc == SQLITE_DONE) {
                statement.cursor = Cursor::exhausted;
                statement.rowTypes.clear();
                return SQL_NO_DATA_FOUND;
            }
            if (rc != SQLITE_ROW) {
                // A failed step also ends the cursor, so later fetches answer SQL_NO_DATA_FOUND.
                statement.cursor = Cursor::exhausted;
                statement.rowTypes.clear();
                return fail(statement.lastError, sqlite3_errmsg(connection.db.get()));
            }
            recordRowTypes(statement);
            break;
        }
        default:  // exhausted: stepping again would start the query over
            return SQL_NO_DATA_FOUND;
    }
    SQLRETURN result = SQL_SUCCESS;
    // Columns are filled in ascending order; an error stops there and leaves earlier targets
    // written, and any cut value turns the answer into SQL_SUCCESS_WITH_INFO.
    for (const auto& [column, binding] : statement.bindings) {
        SQLRETURN rc = fillBinding(connection, statement, column, binding);
        if (rc == SQL_ERROR) return rc;
        if (rc == SQL_SUCCESS_WITH_INFO) result = rc;
    }
    return result;
}

// ---- Parameters ------------------------------------------------------------

bool isCharacterSqlType(SQLSMALLINT type) {
    return type == SQL_CHAR || type == SQL_VARCHAR || type == SQL_CLOB;
}

// Whether a value of this C type may be sent as this SQL type.
bool convertible(SQLSMALLINT valueType, SQLSMALLINT parameterType) {
    // Character and binary values go to BLOB or character types, a long to INTEGER or DOUBLE, and
    // a double only to DOUBLE.
    switch (valueType) {
        case SQL_C_CHAR:
        case SQL_C_BINARY:
            return parameterType == SQL_BLOB || isCharacterSqlType(parameterType);
        case SQL_C_LONG:
            return parameterType == SQL_INTEGER || parameterType == SQL_DOUBLE;
        case SQL_C_DOUBLE:
            return parameterType == SQL_DOUBLE;
        default:
            return false;
    }
}

// Binds one parameter's current value to marker `index`. Values of a
// statement that may deliver rows are copied (its later steps read them);
// otherwise the caller's bytes are used in place for the one step that runs
// the statement.
SQLRETURN bindValue(Statement& statement, int index, const Parameter& p, bool copy) {
    sqlite3_stmt* st = statement.prepared.get();
    const std::string which = "parameter " + std::to_string(index);
    const SQLINTEGER* indicator = p.lengthOrIndicator;
    int rc = SQLITE_OK;
    // A NULL indicator wins over the value type, and the value pointer is not read.
    if (indicator != nullptr && *indicator == SQL_NULL_DATA) {
        rc = sqlite3_bind_null(st, index);
    } else if (p.valueType == SQL_C_CHAR || p.valueType == SQL_C_BINARY) {
        std::size_t length = 0;
        // A character value with no indicator or with SQL_NTS is measured with strlen; every other
        // value takes its length from the indicator, or else from bufferLength.
        if (p.valueType == SQL_C_CHAR && (indicator == nullptr || *indicator == SQL_NTS)) {
            if (p.value == nullptr) return fail(statement.lastError, which + " has no value");
            length = std::strlen(static_cast<const char*>(p.value));
        } else {
            const SQLINTEGER given = indicator != nullptr ? *indicator : p.bufferLength;
            if (given < 0) return fail(statement.lastError, which + " has an invalid length");
            length = static_cast<std::size_t>(given);
        }
        if (length > 0 && p.value == nullptr) {
            return fail(statement.lastError, which + " has no value");
        }
        // columnSize 0 sets no limit; otherwise a longer value fails, so with columnSize 5 a
        // 6-byte value is refused.
        if (p.columnSize > 0 && length > p.columnSize) {
            return fail(statement.lastError, which + " holds " + std::to_string(length) +
                                                 " bytes, more than its column size " +
                                                 std::to_string(p.columnSize));
        }
        // SQLITE_TRANSIENT makes SQLite copy the bytes at bind time; SQLITE_STATIC uses the
        // caller's bytes until the binding is cleared or replaced.
        sqlite3_destructor_type lifetime = copy ? SQLITE_TRANSIENT : SQLITE_STATIC;
        if (p.parameterType == SQL_BLOB) {
            // An empty BLOB is bound as a zero-length blob and an empty text as "", since a null
            // pointer would bind SQL NULL instead.
            rc = length == 0 ? sqlite3_bind_zeroblob(st, index, 0)
                             : sqlite3_bind_blob64(st, index, p.value, length, lifetime);
        } else {
            const char* text = length == 0 ? "" : static_cast<const char*>(p.value);
            rc = sqlite3_bind_text64(st, index, text, length, lifetime, SQLITE_UTF8);
        }
    } else if (p.value == nullptr) {
        return fail(statement.lastError, which + " has no value");
    } else if (p.valueType == SQL_C_LONG) {
        SQLINTEGER value = 0;
        std::memcpy(&value, p.value, sizeof value);
        // A long sent as DOUBLE is bound as a floating value, and as an integer for any other
        // parameter type.
        rc = p.parameterType == SQL_DOUBLE ? sqlite3_bind_double(st, index, value)
                                           : sqlite3_bind_int(st, index, value);
    } else {
        // Only SQL_C_DOUBLE reaches here, as bindParameter accepts no other value type.
        double value = 0;
        std::memcpy(&value, p.value, sizeof value);
        rc = sqlite3_bind_double(st, index, value);
    }
    if (rc == SQLITE_TOOBIG) return fail(statement.lastError, which + " is too long");
    if (rc != SQLITE_OK) return fail(statement.lastError, which + ": " + sqlite3_errstr(rc));
    return SQL_SUCCESS;
}

// Binds every marker of the prepared statement from its parameter bindings.
SQLRETURN bindParameters(Statement& statement) {
    sqlite3_stmt* st = statement.prepared.get();
    const int markers = sqlite3_bind_parameter_count(st);
    // Values are copied when the statement has result columns; a statement without them runs in
    // one step, and run or closeCursor then drops the in-place bindings.
    const bool copy = sqlite3_column_count(st) > 0;
    for (int index = 1; index <= markers; ++index) {
        // Markers above the largest SQLUSMALLINT cannot have a binding and fail as not bound;
        // bindings numbered above the marker count are ignored.
        auto it = index > std::numeric_limits<SQLUSMALLINT>::max()
                      ? statement.parameters.end()
                      : statement.parameters.find(static_cast<SQLUSMALLINT>(index));
        if (it == statement.parameters.end()) {
            return fail(statement.lastError,
                        "parameter " + std::to_string(index) + " is not bound");
        }
        SQLRETURN rc = bindValue(statement, index, it->second, copy);
        if (rc != SQL_SUCCESS) return rc;
    }
    return SQL_SUCCESS;
}

// ---- Execution -------------------------------------------------------------

// Prepares the one statement of text into statement.prepared.
SQLRETURN prepare(Connection& connection, Statement& statement, const SQLCHAR* text,
                  SQLINTEGER givenLength) {
    std::size_t length = 0;
    if (!textLength(text, givenLength, length)) {
        return fail(statement.lastError, "invalid statement text or length");
    }
    // The old preparation and its locators go before the new text is checked, so a failed prepare
    // leaves the statement unprepared.
    unprepare(statement);
    freeLocatorsOf(connection, statement);

    const char* sql = reinterpret_cast<const char*>(text);
    const char* tail = nullptr;
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(connection.db.get(), sql, static_cast<int>(length), &raw, &tail);
    // Owning raw right away finalizes it on every early return below.
    Prepared prepared(raw);
    if (rc != SQLITE_OK) return fail(statement.lastError, sqlite3_errmsg(connection.db.get()));
    // Text that is empty or holds only blanks or comments yields no statement.
    if (!prepared) return fail(statement.lastError, "no SQL statement in the text");
    // Only blanks, semicolons and comments may follow the statement.
    if (tail != nullptr && tail < sql + length) {
        sqlite3_stmt* rawNext = nullptr;
        int remaining = static_cast<int>(sql + length - tail);
        // The rest is prepared only to see whether it holds a statement: "SELECT 1; -- note"
        // passes, "SELECT 1; SELECT 2" fails, and a rest that does not compile fails too.
        rc = sqlite3_prepare_v2(connection.db.get(), tail, remaining, &rawNext, nullptr);
        Prepared next(rawNext);
        if (rc != SQLITE_OK || next) {
            return fail(statement.lastError, "the text holds more than one SQL statement");
        }
    }
    // Assigned only after every check, so a rejected text never becomes the statement's
    // preparation.
    statement.prepared = std::move(prepared);
    return SQL_SUCCESS;
}

// Binds the parameters and runs the prepared statement up to its first row.
SQLRETURN run(Connection& connection, Statement& statement) {
    SQLRETURN bound = bindParameters(statement);
    if (bound != SQL_SUCCESS) {
        // For a statement from SQLPrepare this keeps the preparation; for one from SQLExecDirect
        // it finalizes it.
        closeCursor(statement);
        return bound;
    }
    sqlite3_stmt* st = statement.prepared.get();
    int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        statement.cursor = Cursor::firstRow;
        recordRowTypes(statement);
        return SQL_SUCCESS;
    }
    if (rc == SQLITE_DONE) {
        // For a query with no rows, the first SQLFetch then answers SQL_NO_DATA_FOUND.
        statement.cursor = Cursor::exhausted;
        // Values bound in place are not looked at again.
        if (sqlite3_column_count(st) == 0) sqlite3_clear_bindings(st);
        return SQL_SUCCESS;
    }
    // The message is copied before closeCursor makes further SQLite calls on the connection.
    std::string message = sqlite3_errmsg(connection.db.get());
    closeCursor(statement);
    return fail(statement.lastError, message);
}

SQLRETURN execDirect(Connection& connection, Statement& statement, const SQLCHAR* text,
                     SQLINTEGER givenLength) {
    SQLRETURN rc = prepare(connection, statement, text, givenLength);
    if (rc != SQL_SUCCESS) return rc;
    return run(connection, statement);
}

SQLRETURN execute(Connection& connection, Statement& statement) {
    // Only SQLPrepare sets keepsPreparation, so a statement last prepared by SQLExecDirect cannot
    // be run again here.
    if (!statement.keepsPreparation || !statement.prepared) {
        return fail(statement.lastError, "no prepared statement");
    }
    // Closing resets and clears the old values, so run rebinds from the stored parameters and
    // reads the caller's buffers as they are now.
    closeCursor(statement);
    freeLocatorsOf(connection, statement);
    return run(connection, statement);
}

SQLRETURN bindParameter(Statement& statement, SQLUSMALLINT number, SQLSMALLINT direction,
                        const Parameter& parameter) {
    // The checks store nothing when they fail, so any earlier binding of the same number stays in
    // place.
    if (number < 1) return fail(statement.lastError, "invalid parameter number");
    if (direction != SQL_PARAM_INPUT) {
        return fail(statement.lastError, "only input parameters are supported");
    }
    if (parameter.valueType != SQL_C_CHAR && parameter.valueType != SQL_C_BINARY &&
        parameter.valueType != SQL_C_LONG && parameter.valueType != SQL_C_DOUBLE) {
        return fail(statement.lastError, "invalid value type");
    }
    if (parameter.parameterType != SQL_BLOB && parameter.parameterType != SQL_INTEGER &&
        parameter.parameterType != SQL_DOUBLE && !isCharacterSqlType(parameter.parameterType)) {
        return fail(statement.lastError, "invalid parameter type");
    }
    if (!convertible(parameter.valueType, parameter.parameterType)) {
        return fail(statement.lastError, "the value type cannot be sent as the parameter type");
    }
    if (parameter.bufferLength < 0) return fail(statement.lastError, "invalid buffer length");
    // Stored by value, but its pointers still refer to the caller's buffers, which each run reads;
    // binding the same number again replaces the entry.
    statement.parameters[number] = parameter;
    return SQL_SUCCESS;
}

// Reads locator `number` of the connection checking its type.
SQLRETURN findLocator(Connection& connection, Statement& statement, SQLSMALLINT locatorType,
                      SQLINTEGER number, const Locator*& found) {
    if (!isLocatorType(locatorType)) return fail(statement.lastError, "invalid locator type");
    auto it = connection.locators.find(number);
    if (it == connection.locators.end()) return fail(statement.lastError, "unknown locator");
    // Locators belong to the connection, so any of its statements can read one, but only with the
    // type it was created with.
    if (it->second.type != locatorType) {
        return fail(statement.lastError, "locator type does not match the locator");
    }
    found = &it->second;
    return SQL_SUCCESS;
}

SQLRETURN getSubString(Connection& connection, Statement& statement, SQLSMALLINT locatorType,
                       SQLINTEGER number, SQLUINTEGER fromPosition, SQLUINTEGER forLength,
                       SQLSMALLINT targetType, SQLPOINTER target, SQLINTEGER targetMax,
                       SQLINTEGER* length, SQLINTEGER* indicator) {
    const Locator* locator = nullptr;
    SQLRETURN rc = findLocator(connection, statement, locatorType, number, locator);
    if (rc != SQL_SUCCESS) return rc;
    if (targetType != SQL_C_CHAR && targetType != SQL_C_BINARY) {
        return fail(statement.lastError, "invalid target type");
    }
    if (target == nullptr || targetMax < 0) return fail(statement.lastError, "invalid target");
    std::size_t size = locator->bytes.size();
    // fromPosition counts from 1 and must lie inside the value, so an empty value has no valid
    // position.
    if (fromPosition == 0 || fromPosition > size) {
        return fail(statement.lastError, "position outside the value");
    }
    std::size_t offset = fromPosition - 1;
    // The requested span must fit: a 10-byte value read from 3 allows up to 8 bytes, and 9 fails.
    if (forLength > size - offset) {
        return fail(statement.lastError, "substring runs past the end of the value");
    }
    // Keeps the length reported below within SQLINTEGER.
    if (forLength > static_cast<SQLUINTEGER>(std::numeric_limits<SQLINTEGER>::max())) {
        return fail(statement.lastError, "substring too long");
    }

    const unsigned char* from = locator->bytes.data() + offset;
    std::size_t capacity = static_cast<std::size_t>(targetMax);
    bool truncated = false;
    if (targetType == SQL_C_CHAR) {
        truncated = copyText(reinterpret_cast<const char*>(from), forLength,
                             static_cast<SQLCHAR*>(target), capacity);
    } else {
        std::size_t copied = std::min<std::size_t>(forLength, capacity);
        if (copied > 0) std::memcpy(target, from, copied);
        truncated = copied < forLength;
    }
    // length receives the requested length even when the target held less; with SQL_C_CHAR the
    // terminator takes a byte, so 8 bytes into an 8-byte target copy 7.
    if (length != nullptr) *length = static_cast<SQLINTEGER>(forLength);
    if (indicator != nullptr) *indicator = 0;
    return truncated ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

}  // namespace

extern "C" {

// ---- Environment -----------------------------------------------------------

SQLRETURN SQLAllocEnv(SQLHENV* env) {
    return cliCall("SQLAllocEnv", [&]() -> SQLRETURN {
        // With no place for the handle there is no handle to keep a message, so the error carries
        // none.
        if (env == nullptr) return SQL_ERROR;
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        SQLINTEGER handle = r.newHandle();
        if (handle == 0) return SQL_ERROR;
        r.environments.emplace(handle, Environment{});
        *env = handle;
        return SQL_SUCCESS;
    });
}

SQLRETURN SQLFreeEnv(SQLHENV env) {
    return cliCall("SQLFreeEnv", [&]() -> SQLRETURN {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.environments.find(env);
        if (it == r.environments.end()) return SQL_INVALID_HANDLE;
        it->second.lastError.clear();
        // An environment that still has live connections stays, with the reason as its message.
        if (it->second.connections > 0) {
            return fail(it->second.lastError, "the environment still has connections");
        }
        r.environments.erase(it);
        return SQL_SUCCESS;
    });
}

// ---- Connections -----------------------------------------------------------

SQLRETURN SQLAllocConnect(SQLHENV env, SQLHDBC* dbc) {
    return cliCall("SQLAllocConnect", [&]() -> SQLRETURN {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        // Errors after the environment is found are stored as the environment's message.
        auto it = r.environments.find(env);
        if (it == r.environments.end()) return SQL_INVALID_HANDLE;
        it->second.lastError.clear();
        if (dbc == nullptr) return fail(it->second.lastError, "no place for the handle");
        SQLINTEGER handle = r.newHandle();
        if (handle == 0) return fail(it->second.lastError, "no handle numbers left");
        // The Connection is shared so that lookups made before a free keep a valid object to lock
        // and find marked freed.
        r.connections.emplace(handle, std::make_shared<Connection>(env));
        ++it->second.connections;
        *dbc = handle;
        return SQL_SUCCESS;
    });
}

SQLRETURN SQLFreeConnect(SQLHDBC dbc) {
    return cliCall("SQLFreeConnect", [&]() -> SQLRETURN {
        return withConnection(dbc, [&](Connection& connection) -> SQLRETURN {
            // The connection mutex is held while the registry mutex is taken below, the allowed
            // order; this works whether or not a database was ever opened.
            std::vector<SQLHSTMT> handles = disconnect(connection);
            connection.freed = true;
            Registry& r = registry();
            std::lock_guard<std::mutex> lock(r.mutex);
            for (SQLHSTMT handle : handles) r.statementConnections.erase(handle);
            r.connections.erase(dbc);
            auto env = r.environments.find(connection.environment);
            // The count is lowered only while it is positive, and only if the environment is still
            // registered.
            if (env != r.environments.end() && env->second.connections > 0) {
                --env->second.connections;
            }
            return SQL_SUCCESS;
        });
    });
}

SQLRETURN SQLConnect(SQLHDBC dbc, SQLCHAR* dsn, SQLSMALLINT dsnLength, SQLCHAR* uid,
                     SQLSMALLINT uidLength, SQLCHAR* pwd, SQLSMALLINT pwdLength) {
    (void)uid;
    (void)uidLength;
    (void)pwd;
    (void)pwdLength;
    // User and password are ignored; the data-source name is the path of the SQLite database.
    return cliCall("SQLConnect", [&]() -> SQLRETURN {
        return withConnection(dbc, [&](Connection& connection) -> SQLRETURN {
            if (connection.db) return fail(connection.lastError, "already connected");
            std::size_t length = 0;
            if (!textLength(dsn, dsnLength, length) || length == 0) {
                return fail(connection.lastError, "invalid data-source name");
            }
            std::string path(reinterpret_cast<const char*>(dsn), length);
            // An embedded NUL would shorten the path given to sqlite3_open_v2, so such a name is
            // refused.
            if (path.find('\0') != std::string::npos) {
                return fail(connection.lastError, "invalid data-source name");
            }
            sqlite3* raw = nullptr;
            // SQLITE_OPEN_CREATE creates the file when it does not exist.
            int rc = sqlite3_open_v2(path.c_str(), &raw,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
            Database db(raw);
            if (rc != SQLITE_OK) {
                // On failure SQLite may still return a handle that carries the reason; Database
                // closes it on return.
                return fail(connection.lastError,
                            db ? sqlite3_errmsg(db.get()) : "cannot open the database");
            }
            rc = qorcli::registerConversionFunctions(db.get());
            if (rc != SQLITE_OK) return fail(connection.lastError, sqlite3_errmsg(db.get()));
            // The database is kept only after every step succeeded, so a failed connect leaves the
            // connection unconnected.
            connection.db = std::move(db);
            return SQL_SUCCESS;
        });
    });
}

SQLRETURN SQLDisconnect(SQLHDBC dbc) {
    return cliCall("SQLDisconnect", [&]() -> SQLRETURN {
        return withConnection(dbc, [&](Connection& connection) -> SQLRETURN {
            if (!connection.db) return fail(connection.lastError, "not connected");
            // The Connection stays allocated and may connect again; its statements are gone and
            // their handles become invalid.
            forgetStatements(disconnect(connection));
            return SQL_SUCCESS;
        });
    });
}

SQLRETURN SQLSetConnection(SQLHDBC dbc) {
    return cliCall("SQLSetConnection", [&]() -> SQLRETURN {
        return withConnection(dbc, [&](Connection& connection) -> SQLRETURN {
            if (!connection.db) return fail(connection.lastError, "not connected");
            // Recorded for this thread only; qorcliCurrentConnection reads it back.
            threadState().currentConnection = dbc;
            return SQL_SUCCESS;
        });
    });
}

// ---- Statements ------------------------------------------------------------

SQLRETURN SQLAllocStmt(SQLHDBC dbc, SQLHSTMT* stmt) {
    return cliCall("SQLAllocStmt", [&]() -> SQLRETURN {
        std::shared_ptr<Connection> connection = findConnection(dbc);
        if (!connection) return SQL_INVALID_HANDLE;
        // Connection lock first and registry lock second, the same order as everywhere else.
        std::lock_guard<std::mutex> connectionLock(connection->mutex);
        if (connection->freed) return SQL_INVALID_HANDLE;
        connection->lastError.clear();
        if (stmt == nullptr) return fail(connection->lastError, "no place for the handle");
        // A statement needs an open database; its entry is added to the connection and to the
        // registry while both locks are held.
        if (!connection->db) return fail(connection->lastError, "not connected");
        Registry& r = registry();
        std::lock_guard<std::mutex> registryLock(r.mutex);
        SQLINTEGER handle = r.newHandle();
        if (handle == 0) return fail(connection->lastError, "no handle numbers left");
        connection->statements.emplace(handle, Statement{});
        r.statementConnections.emplace(handle, connection);
        *stmt = handle;
        return SQL_SUCCESS;
    });
}

SQLRETURN SQLFreeStmt(SQLHSTMT stmt, SQLUSMALLINT option) {
    return cliCall("SQLFreeStmt", [&]() -> SQLRETURN {
        bool drop = false;
        SQLRETURN rc = withStatement(stmt, [&](Connection& connection,
                                               Statement& statement) -> SQLRETURN {
            switch (option) {
                case SQL_CLOSE:
                    // Closing keeps column bindings, parameters and locators.
                    closeCursor(statement);
                    return SQL_SUCCESS;
                case SQL_DROP:
                    freeLocatorsOf(connection, statement);
                    connection.statements.erase(stmt);  // `statement` is gone from here on
                    // The flag carries the drop out of the lambda so forgetStatements can remove
                    // the registry entry afterwards; until then a lookup finds the connection but
                    // not the statement and gets an invalid handle.
                    drop = true;
                    return SQL_SUCCESS;
                case SQL_UNBIND:
                    statement.bindings.clear();
                    return SQL_SUCCESS;
                case SQL_RESET_PARAMS:
                    statement.parameters.clear();
                    return SQL_SUCCESS;
                default:
                    return fail(statement.lastError, "invalid option");
            }
        });
        if (drop) forgetStatements({stmt});
        return rc;
    });
}

SQLRETURN SQLExecDirect(SQLHSTMT stmt, SQLCHAR* text, SQLINTEGER textLength) {
    return cliCall("SQLExecDirect", [&]() -> SQLRETURN {
        return withStatement(stmt, [&](Connection& connection, Statement& statement) {
            return execDirect(connection, statement, text, textLength);
        });
    });
}

SQLRETURN SQLPrepare(SQLHSTMT stmt, SQLCHAR* text, SQLINTEGER textLength) {
    return cliCall("SQLPrepare", [&]() -> SQLRETURN {
        return withStatement(stmt, [&](Connection& connection, Statement& statement) {
            SQLRETURN rc = prepare(connection, statement, text, textLength);
            // prepare has already cleared the flag, so a failed SQLPrepare leaves nothing for
            // SQLExecute.
            if (rc == SQL_SUCCESS) statement.keepsPreparation = true;
            return rc;
        });
    });
}

SQLRETURN SQLBindParameter(SQLHSTMT stmt, SQLUSMALLINT parameterNumber,
                           SQLSMALLINT inputOutputType, SQLSMALLINT valueType,
                           SQLSMALLINT parameterType, SQLUINTEGER columnSize,
                           SQLSMALLINT decimalDigits, SQLPOINTER parameterValue,
                           SQLINTEGER bufferLength, SQLINTEGER* lengthOrIndicator) {
    (void)decimalDigits;
    // decimalDigits is ignored; the buffers are only recorded here and read when the statement
    // runs.
    return cliCall("SQLBindParameter", [&]() -> SQLRETURN {
        return withStatement(stmt, [&](Connection&, Statement& statement) {
            return bindParameter(statement, parameterNumber, inputOutputType,
                                 Parameter{valueType, parameterType, columnSize, parameterValue,
                                           bufferLength, lengthOrIndicator});
        });
    });
}

SQLRETURN SQLExecute(SQLHSTMT stmt) {
    return cliCall("SQLExecute", [&]() -> SQLRETURN {
        return withStatement(stmt, [&](Connection& connection, Statement& statement) {
            return execute(connection, statement);
        });
    });
}

SQLRETURN SQLDescribeCol(SQLHSTMT stmt, SQLUSMALLINT column, SQLCHAR* name, SQLSMALLINT nameMax,
                         SQLSMALLINT* nameLength, SQLSMALLINT* sqlType, SQLUINTEGER* columnSize,
                         SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable) {
    return cliCall("SQLDescribeCol", [&]() -> SQLRETURN {
        return withStatement(stmt, [&](Connection&, Statement& statement) -> SQLRETURN {
            // Works on a prepared statement before or after it runs; the type depends on the
            // current row only when the column has no usable declared type.
            if (!statement.prepared || sqlite3_column_count(statement.prepared.get()) == 0) {
                return fail(statement.lastError, "no result set");
            }
            int columns = sqlite3_column_count(statement.prepared.get());
            if (column < 1 || column > columns) {
                return fail(statement.lastError, "invalid column number");
            }
            if (nameMax < 0) return fail(statement.lastError, "invalid name buffer length");
            int index = column - 1;
            const char* columnName = sqlite3_column_name(statement.prepared.get(), index);
            if (columnName == nullptr) return fail(statement.lastError, "out of memory");
            std::size_t length = std::strlen(columnName);
            bool truncated = copyText(columnName, length, name, static_cast<std::size_t>(nameMax));
            // nameLength gets the full name length, clamped, so a cut name can be detected.
            if (nameLength != nullptr) *nameLength = clampToSmall(length);
            SQLSMALLINT type = sqlTypeOf(statement, index);
            if (sqlType != nullptr) *sqlType = type;
            if (columnSize != nullptr) *columnSize = columnSizeOf(type);
            // Every type reports 0 decimal digits, and nullability is not tracked.
            if (decimalDigits != nullptr) *decimalDigits = 0;
            if (nullable != nullptr) *nullable = SQL_NULLABLE_UNKNOWN;
            return truncated ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
        });
    });
}

SQLRETURN SQLBindCol(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT targetType,
                     SQLPOINTER target, SQLINTEGER targetMax, SQLINTEGER* indicator) {
    return cliCall("SQLBindCol", [&]() -> SQLRETURN {
        return withStatement(stmt, [&](Connection&, Statement& statement) -> SQLRETURN {
            if (column < 1) return fail(statement.lastError, "invalid column number");
            // With no preparation, or one without result columns, any column number from 1 is
            // accepted and is checked again when fetched.
            if (statement.prepared) {
                int columns = sqlite3_column_count(statement.prepared.get());
                if (columns > 0 && column > columns) {
                    return fail(statement.lastError, "invalid column number");
                }
            }
            if (target == nullptr) {  // unbinds the column
                statement.bindings.erase(column);
                return SQL_SUCCESS;
            }
            switch (targetType) {
                case SQL_C_CHAR:
                case SQL_C_BINARY:
                    if (targetMax < 0) return fail(statement.lastError, "invalid buffer length");
                    break;
                // Fixed-size targets get no length check: target must hold a SQLINTEGER for a long
                // or locator, or a double.
                case SQL_C_LONG:
                case SQL_C_DOUBLE:
                case SQL_C_BLOB_LOCATOR:
                case SQL_C_CLOB_LOCATOR:
                    break;
                default:
                    return fail(statement.lastError, "invalid target type");
            }
            // Binding a column again replaces its earlier binding.
            statement.bindings[column] = Binding{targetType, target, targetMax, indicator};
            return SQL_SUCCESS;
        });
    });
}

SQLRETURN SQLFetch(SQLHSTMT stmt) {
    return cliCall("SQLFetch", [&]() -> SQLRETURN {
        return withStatement(stmt, [&](Connection& connection, Statement& statement) {
            return fetch(connection, statement);
        });
    });
}

// ---- Locators --------------------------------------------------------------

SQLRETURN SQLGetLength(SQLHSTMT stmt, SQLSMALLINT locatorType, SQLINTEGER locator,
                       SQLINTEGER* length, SQLINTEGER* indicator) {
    return cliCall("SQLGetLength", [&]() -> SQLRETURN {
        return withStatement(stmt, [&](Connection& connection,
                                       Statement& statement) -> SQLRETURN {
            const Locator* found = nullptr;
            SQLRETURN rc = findLocator(connection, statement, locatorType, locator, found);
            if (rc != SQL_SUCCESS) return rc;
            // Lengths beyond SQLINTEGER fail instead of being cut.
            constexpr std::size_t kLongest = std::numeric_limits<SQLINTEGER>::max();
            if (found->bytes.size() > kLongest) return fail(statement.lastError, "value too long");
            if (length != nullptr) *length = static_cast<SQLINTEGER>(found->bytes.size());
            if (indicator != nullptr) *indicator = 0;
            return SQL_SUCCESS;
        });
    });
}

SQLRETURN SQLGetSubString(SQLHSTMT stmt, SQLSMALLINT locatorType, SQLINTEGER locator,
                          SQLUINTEGER fromPosition, SQLUINTEGER forLength,
                          SQLSMALLINT targetType, SQLPOINTER target, SQLINTEGER targetMax,
                          SQLINTEGER* length, SQLINTEGER* indicator) {
    return cliCall("SQLGetSubString", [&]() -> SQLRETURN {
        return withStatement(stmt, [&](Connection& connection, Statement& statement) {
            return getSubString(connection, statement, locatorType, locator, fromPosition,
                                forLength, targetType, target, targetMax, length, indicator);
        });
    });
}

// ---- Extras ----------------------------------------------------------------

SQLRETURN qorcliLastError(SQLINTEGER handle, SQLCHAR* text, SQLSMALLINT textMax,
                          SQLSMALLINT* textLength) {
    // Not wrapped in cliCall: it is not counted, cannot be forced, and leaves every stored message
    // as it is.
    try {
        std::string message;
        std::shared_ptr<Connection> connection;
        bool isStatement = false;
        {
            Registry& r = registry();
            // Environments have no mutex of their own, so their message is read under the registry
            // lock, which is released before any connection lock is taken.
            std::lock_guard<std::mutex> lock(r.mutex);
            if (auto env = r.environments.find(handle); env != r.environments.end()) {
                message = env->second.lastError;
            } else if (auto dbc = r.connections.find(handle); dbc != r.connections.end()) {
                connection = dbc->second;
            } else if (auto st = r.statementConnections.find(handle);
                       st != r.statementConnections.end()) {
                connection = st->second;
                isStatement = true;
            } else {
                return SQL_INVALID_HANDLE;
            }
        }
        if (connection) {
            std::lock_guard<std::mutex> lock(connection->mutex);
            // A freed connection, or a statement dropped since the lookup, counts as an invalid
            // handle.
            if (connection->freed) return SQL_INVALID_HANDLE;
            if (isStatement) {
                auto it = connection->statements.find(handle);
                if (it == connection->statements.end()) return SQL_INVALID_HANDLE;
                message = it->second.lastError;
            } else {
                message = connection->lastError;
            }
        }
        // No message gives SQL_NO_DATA_FOUND and leaves text and textLength untouched.
        if (message.empty()) return SQL_NO_DATA_FOUND;
        if (textMax < 0) return SQL_ERROR;
        bool truncated =
            copyText(message.data(), message.size(), text, static_cast<std::size_t>(textMax));
        if (textLength != nullptr) *textLength = clampToSmall(message.size());
        return truncated ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
    } catch (...) {
        return SQL_ERROR;
    }
}

SQLHDBC qorcliCurrentConnection(void) {
    try {
        SQLHDBC current = threadState().currentConnection;
        if (current == 0) return 0;
        std::shared_ptr<Connection> connection = findConnection(current);
        // Answers 0 once the connection has been freed, even though this thread's record still
        // holds its number.
        return connection ? current : 0;
    } catch (...) {
        return 0;
    }
}

void qorcliTestForceReturn(const char* functionName, SQLRETURN rc, int afterCalls) {
    try {
        if (functionName == nullptr) return;
        // Replaces any earlier forcing of the same function on this thread; a negative afterCalls
        // counts as 0, which forces the very next call.
        threadState().forced[functionName] = ForcedReturn{rc, std::max(afterCalls, 0)};
    } catch (...) {
    }
}

// Counts this thread's calls since the last qorcliTestReset, forced ones included.
long qorcliTestCallCount(const char* functionName) {
    try {
        if (functionName == nullptr) return 0;
        ThreadState& state = threadState();
        auto it = state.calls.find(functionName);
        return it == state.calls.end() ? 0 : it->second;
    } catch (...) {
        return 0;
    }
}

void qorcliTestReset(void) {
    try {
        ThreadState& state = threadState();
        // Clears only the hooks and counts; currentConnection is kept.
        state.calls.clear();
        state.forced.clear();
    } catch (...) {
    }
}

}  // extern "C"
