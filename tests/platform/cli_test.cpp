// Call-level interface over SQLite: handles, statements, bound columns,
// locators, test hooks and the string-record conversion functions.
#include "platform/cli/sqlcli.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Casts away const because the interface takes SQLCHAR*; the pointer is valid only while the
// string lives, so callers pass strings that outlive the call.
SQLCHAR* sqlText(const std::string& text) {
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str()));
}

// The path goes in as the server name, ended by its NUL (SQL_NTS), with no user or password.
// :memory: opens a fresh private database, while a file path lets several connections share one.
SQLRETURN connectTo(SQLHDBC dbc, const std::string& path) {
    return SQLConnect(dbc, sqlText(path), SQL_NTS, nullptr, 0, nullptr, 0);
}

// Passes the exact length rather than SQL_NTS; StatementTextLength shows that the length decides
// where the statement ends.
SQLRETURN exec(SQLHSTMT stmt, const std::string& sql) {
    return SQLExecDirect(stmt, sqlText(sql), static_cast<SQLINTEGER>(sql.size()));
}

// Any return other than a success, such as SQL_NO_DATA_FOUND for a handle without a message or
// SQL_INVALID_HANDLE, becomes an empty string, so tests can check emptiness or search the text.
std::string lastError(SQLINTEGER handle) {
    char text[512] = {};
    SQLSMALLINT length = 0;
    SQLRETURN rc = qorcliLastError(handle, reinterpret_cast<SQLCHAR*>(text), sizeof text, &length);
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO ? std::string(text) : std::string();
}

// Builds an SQL blob literal with two uppercase hex digits per byte, e.g. {0x00, 0xFF} gives
// X'00FF'; pair holds the two digits and the NUL.
std::string hexLiteral(const Bytes& bytes) {
    std::string text = "X'";
    char pair[3];
    for (std::uint8_t b : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", b);
        text += pair;
    }
    return text + "'";
}

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes pattern(std::size_t size) {
    Bytes bytes(size);
    // Byte i is i * 7 plus i / 251, cut to 8 bits. The second term keeps the sequence from
    // repeating every 256 bytes: byte 256 is 1 where byte 0 is 0, so a chunk copied from the wrong
    // offset shows up.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return bytes;
}

// Printable text of the given length, for character values.
Bytes textPattern(std::size_t size) {
    Bytes bytes(size);
    // Letters only, stepping by 7 modulo 26 from a; no byte is zero, so a character read is never
    // cut short.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>('a' + (i * 7) % 26);
    return bytes;
}

// An environment, a connection to a private in-memory database and one
// statement handle.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears forced return codes and call counts left by earlier tests; TearDown does it
        // again.
        qorcliTestReset();
        ASSERT_EQ(SQLAllocEnv(&env_), SQL_SUCCESS);
        ASSERT_EQ(SQLAllocConnect(env_, &dbc_), SQL_SUCCESS);
        ASSERT_EQ(connectTo(dbc_, ":memory:"), SQL_SUCCESS);
        ASSERT_EQ(SQLAllocStmt(dbc_, &stmt_), SQL_SUCCESS);
    }
    void TearDown() override {
        SQLFreeConnect(dbc_);  // drops its statements
        SQLFreeEnv(env_);
        qorcliTestReset();
    }

    SQLHSTMT newStatement() {
        // Statements allocated here are not freed by the tests; TearDown's SQLFreeConnect drops
        // them.
        SQLHSTMT stmt = 0;
        EXPECT_EQ(SQLAllocStmt(dbc_, &stmt), SQL_SUCCESS);
        return stmt;
    }

    void run(const std::string& sql) {
        // Runs on a throwaway statement so stmt_ keeps its cursor, bindings and locators;
        // executing stmt_ itself again would free its locators.
        SQLHSTMT stmt = newStatement();
        ASSERT_EQ(exec(stmt, sql), SQL_SUCCESS) << sql << ": " << lastError(stmt);
        ASSERT_EQ(SQLFreeStmt(stmt, SQL_DROP), SQL_SUCCESS);
    }

    SQLSMALLINT describeType(SQLHSTMT stmt, SQLUSMALLINT column) {
        // Only the type is asked for; every other output is passed as a null pointer.
        SQLSMALLINT type = 0;
        EXPECT_EQ(SQLDescribeCol(stmt, column, nullptr, 0, nullptr, &type, nullptr, nullptr,
                                 nullptr),
                  SQL_SUCCESS);
        return type;
    }

    // Executes `select`, binds column 1 to a locator of the given type and
    // fetches the first row; the locator number.
    SQLINTEGER locatorOf(SQLHSTMT stmt, const std::string& select, SQLSMALLINT locatorType) {
        // Starts at -1 so a fetch that never fills the locator is visible; the indicator is bound
        // because a null value without one makes the fetch fail.
        SQLINTEGER locator = -1;
        SQLINTEGER indicator = 0;
        EXPECT_EQ(exec(stmt, select), SQL_SUCCESS) << lastError(stmt);
        EXPECT_EQ(SQLBindCol(stmt, 1, locatorType, &locator, 0, &indicator), SQL_SUCCESS);
        EXPECT_EQ(SQLFetch(stmt), SQL_SUCCESS) << lastError(stmt);
        return locator;
    }

    // Handles are plain integers; 0 stands for none, and a real handle is positive.
    SQLHENV env_ = 0;
    SQLHDBC dbc_ = 0;
    SQLHSTMT stmt_ = 0;
};

// ---- Handles and connections -----------------------------------------------

TEST(CliLifecycle, HandlesLiveFromAllocationToFree) {
    SQLHENV env = 0;
    SQLHDBC dbc = 0;
    SQLHSTMT stmt = 0;
    ASSERT_EQ(SQLAllocEnv(&env), SQL_SUCCESS);
    ASSERT_EQ(SQLAllocConnect(env, &dbc), SQL_SUCCESS);
    ASSERT_EQ(connectTo(dbc, ":memory:"), SQL_SUCCESS);
    ASSERT_EQ(SQLAllocStmt(dbc, &stmt), SQL_SUCCESS);
    // The three handles are positive and all differ, so none of them can pass for a handle of
    // another kind.
    EXPECT_GT(env, 0);
    EXPECT_NE(env, dbc);
    EXPECT_NE(dbc, stmt);
    EXPECT_NE(env, stmt);

    EXPECT_EQ(exec(stmt, "SELECT 1"), SQL_SUCCESS);
    EXPECT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeStmt(stmt, SQL_DROP), SQL_SUCCESS);
    // A dropped statement is forgotten entirely: every later call on it answers
    // SQL_INVALID_HANDLE, not SQL_ERROR.
    EXPECT_EQ(SQLFetch(stmt), SQL_INVALID_HANDLE);
    EXPECT_EQ(SQLFreeStmt(stmt, SQL_DROP), SQL_INVALID_HANDLE);

    // A disconnected connection can connect again.
    EXPECT_EQ(SQLDisconnect(dbc), SQL_SUCCESS);
    // The connection still exists, so a second disconnect is an error of state, not an unknown
    // handle.
    EXPECT_EQ(SQLDisconnect(dbc), SQL_ERROR);
    EXPECT_EQ(connectTo(dbc, ":memory:"), SQL_SUCCESS);
    EXPECT_EQ(SQLDisconnect(dbc), SQL_SUCCESS);

    EXPECT_EQ(SQLFreeConnect(dbc), SQL_SUCCESS);
    // After SQLFreeConnect the number is gone: freeing, connecting or selecting it answers
    // SQL_INVALID_HANDLE.
    EXPECT_EQ(SQLFreeConnect(dbc), SQL_INVALID_HANDLE);
    EXPECT_EQ(connectTo(dbc, ":memory:"), SQL_INVALID_HANDLE);
    EXPECT_EQ(SQLSetConnection(dbc), SQL_INVALID_HANDLE);

    EXPECT_EQ(SQLFreeEnv(env), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeEnv(env), SQL_INVALID_HANDLE);
    SQLHDBC another = 0;
    // A freed environment can no longer hand out connections.
    EXPECT_EQ(SQLAllocConnect(env, &another), SQL_INVALID_HANDLE);
}

TEST_F(CliTest, CallsOutOfStateFail) {
    SQLHDBC unconnected = 0;
    ASSERT_EQ(SQLAllocConnect(env_, &unconnected), SQL_SUCCESS);
    SQLHSTMT stmt = 0;
    // An existing but unconnected connection answers SQL_ERROR, unlike an unknown handle.
    EXPECT_EQ(SQLAllocStmt(unconnected, &stmt), SQL_ERROR);
    EXPECT_EQ(SQLDisconnect(unconnected), SQL_ERROR);
    EXPECT_EQ(SQLSetConnection(unconnected), SQL_ERROR);
    // Connecting a connection that is already connected fails and leaves a message on the
    // connection handle.
    EXPECT_EQ(connectTo(dbc_, ":memory:"), SQL_ERROR);
    EXPECT_NE(lastError(dbc_).find("already connected"), std::string::npos);

    // The environment outlives its connections.
    EXPECT_EQ(SQLFreeEnv(env_), SQL_ERROR);
    // Once both connections are freed, the environment can go.
    EXPECT_EQ(SQLFreeConnect(unconnected), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeConnect(dbc_), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeEnv(env_), SQL_SUCCESS);
}

TEST_F(CliTest, UnknownHandlesAnswerInvalidHandle) {
    // Kind's order matches ownHandle, so ownHandle[kind] is the fixture's live handle of that
    // kind.
    enum Kind { environment, connection, statement };
    struct Call {
        const char* name;
        Kind kind;
        std::function<SQLRETURN(SQLINTEGER)> call;
    };
    SQLINTEGER out = 0;
    SQLSMALLINT type = 0;
    char buffer[16];
    const std::vector<Call> calls = {
        {"SQLFreeEnv", environment, [](SQLINTEGER h) { return SQLFreeEnv(h); }},
        {"SQLAllocConnect", environment, [&](SQLINTEGER h) { return SQLAllocConnect(h, &out); }},
        {"SQLFreeConnect", connection, [](SQLINTEGER h) { return SQLFreeConnect(h); }},
        {"SQLConnect", connection, [](SQLINTEGER h) { return connectTo(h, ":memory:"); }},
        {"SQLDisconnect", connection, [](SQLINTEGER h) { return SQLDisconnect(h); }},
        {"SQLSetConnection", connection, [](SQLINTEGER h) { return SQLSetConnection(h); }},
        {"SQLAllocStmt", connection, [&](SQLINTEGER h) { return SQLAllocStmt(h, &out); }},
        {"SQLFreeStmt", statement, [](SQLINTEGER h) { return SQLFreeStmt(h, SQL_CLOSE); }},
        {"SQLExecDirect", statement, [](SQLINTEGER h) { return exec(h, "SELECT 1"); }},
        {"SQLDescribeCol", statement,
         [&](SQLINTEGER h) {
             return SQLDescribeCol(h, 1, nullptr, 0, nullptr, &type, nullptr, nullptr, nullptr);
         }},
        {"SQLBindCol", statement,
         [&](SQLINTEGER h) { return SQLBindCol(h, 1, SQL_C_LONG, &out, 0, nullptr); }},
        {"SQLFetch", statement, [](SQLINTEGER h) { return SQLFetch(h); }},
        {"SQLPrepare", statement,
         [](SQLINTEGER h) { return SQLPrepare(h, sqlText("SELECT 1"), SQL_NTS); }},
        {"SQLBindParameter", statement,
         [&](SQLINTEGER h) {
             return SQLBindParameter(h, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, &out,
                                     0, nullptr);
         }},
        {"SQLExecute", statement, [](SQLINTEGER h) { return SQLExecute(h); }},
        {"SQLGetLength", statement,
         [&](SQLINTEGER h) { return SQLGetLength(h, SQL_C_BLOB_LOCATOR, 1, &out, nullptr); }},
        {"SQLGetSubString", statement,
         [&](SQLINTEGER h) {
             return SQLGetSubString(h, SQL_C_BLOB_LOCATOR, 1, 1, 1, SQL_C_BINARY, buffer,
                                    sizeof buffer, &out, nullptr);
         }},
    };
    const SQLINTEGER ownHandle[] = {env_, dbc_, stmt_};
    for (const Call& call : calls) {
        // Each call gets three numbers that were never handles plus the live handles of the two
        // other kinds. SQLFetch on env_ must answer SQL_INVALID_HANDLE just as it does on -1, so
        // the kind of a handle is checked, not only its existence.
        std::vector<SQLINTEGER> unknown = {0, -1, 987654321};
        for (int kind = environment; kind <= statement; ++kind) {
            if (kind != call.kind) unknown.push_back(ownHandle[kind]);
        }
        for (SQLINTEGER handle : unknown) {
            EXPECT_EQ(call.call(handle), SQL_INVALID_HANDLE) << call.name << " with " << handle;
        }
    }
    // Reading the message of an unknown handle is refused the same way.
    EXPECT_EQ(qorcliLastError(987654321, nullptr, 0, nullptr), SQL_INVALID_HANDLE);
}

TEST_F(CliTest, DisconnectEndsStatementsAndLocators) {
    run("CREATE TABLE t(b BLOB)");
    run("INSERT INTO t VALUES(X'0102')");
    // The locator belongs to stmt_'s connection, which the disconnect ends.
    SQLINTEGER locator = locatorOf(stmt_, "SELECT b FROM t", SQL_C_BLOB_LOCATOR);
    ASSERT_EQ(SQLDisconnect(dbc_), SQL_SUCCESS);
    // Disconnecting drops stmt_ along with the connection's other statements, so it is unknown
    // from then on.
    EXPECT_EQ(SQLFetch(stmt_), SQL_INVALID_HANDLE);

    ASSERT_EQ(connectTo(dbc_, ":memory:"), SQL_SUCCESS);
    SQLHSTMT reader = newStatement();
    SQLINTEGER length = 0;
    // The reconnected handle has a fresh database; a locator number from before the disconnect is
    // unknown to it, so the call fails with SQL_ERROR on a valid statement handle.
    EXPECT_EQ(SQLGetLength(reader, SQL_C_BLOB_LOCATOR, locator, &length, nullptr), SQL_ERROR);
}

TEST_F(CliTest, FileDatabaseIsSharedBetweenConnections) {
    // The process id keeps concurrent runs apart; removing the file first starts from an empty
    // database.
    std::string path = ::testing::TempDir() + "qorcli_shared_" +
                       std::to_string(static_cast<long>(::getpid())) + ".db";
    std::remove(path.c_str());
    SQLHDBC writer = 0;
    SQLHDBC reader = 0;
    ASSERT_EQ(SQLAllocConnect(env_, &writer), SQL_SUCCESS);
    ASSERT_EQ(SQLAllocConnect(env_, &reader), SQL_SUCCESS);
    ASSERT_EQ(connectTo(writer, path), SQL_SUCCESS);
    ASSERT_EQ(connectTo(reader, path), SQL_SUCCESS);

    SQLHSTMT w = 0;
    ASSERT_EQ(SQLAllocStmt(writer, &w), SQL_SUCCESS);
    ASSERT_EQ(exec(w, "CREATE TABLE t(v INTEGER)"), SQL_SUCCESS);
    ASSERT_EQ(exec(w, "INSERT INTO t VALUES(42)"), SQL_SUCCESS);

    SQLHSTMT r = 0;
    SQLINTEGER value = 0;
    ASSERT_EQ(SQLAllocStmt(reader, &r), SQL_SUCCESS);
    // The reader sees the writer's table and row with no commit call in between, so each
    // statement's changes are visible to other connections of the same file once it returns.
    ASSERT_EQ(exec(r, "SELECT v FROM t"), SQL_SUCCESS) << lastError(r);
    ASSERT_EQ(SQLBindCol(r, 1, SQL_C_LONG, &value, 0, nullptr), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(r), SQL_SUCCESS);
    EXPECT_EQ(value, 42);

    EXPECT_EQ(SQLFreeConnect(writer), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeConnect(reader), SQL_SUCCESS);
    std::remove(path.c_str());

    SQLHDBC bad = 0;
    ASSERT_EQ(SQLAllocConnect(env_, &bad), SQL_SUCCESS);
    // A file that cannot be created fails the connect with a message, and the handle can still be
    // freed.
    EXPECT_EQ(connectTo(bad, "/nonexistent-directory/x.db"), SQL_ERROR);
    EXPECT_FALSE(lastError(bad).empty());
    EXPECT_EQ(SQLFreeConnect(bad), SQL_SUCCESS);
}

TEST_F(CliTest, SetConnectionIsPerThread) {
    ASSERT_EQ(SQLSetConnection(dbc_), SQL_SUCCESS);
    // The current connection is kept per thread: another thread sees 0.
    EXPECT_EQ(qorcliCurrentConnection(), dbc_);
    SQLHDBC seenElsewhere = -1;
    std::thread([&] { seenElsewhere = qorcliCurrentConnection(); }).join();
    EXPECT_EQ(seenElsewhere, 0);

    // An unknown handle leaves the current connection as it was.
    EXPECT_EQ(SQLSetConnection(424242), SQL_INVALID_HANDLE);
    EXPECT_EQ(qorcliCurrentConnection(), dbc_);
    ASSERT_EQ(SQLFreeConnect(dbc_), SQL_SUCCESS);
    // Freeing the current connection sets it back to 0.
    EXPECT_EQ(qorcliCurrentConnection(), 0);
}

TEST_F(CliTest, ThreadsWorkOnTheirOwnConnectionsAtOnce) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 50;
    // Each thread writes only its own slot of failures and handles, so the vectors need no lock.
    std::vector<int> failures(kThreads, 0);
    std::vector<std::vector<SQLINTEGER>> handles(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            SQLHDBC dbc = 0;
            if (SQLAllocConnect(env_, &dbc) != SQL_SUCCESS || connectTo(dbc, ":memory:") != 0) {
                ++failures[t];
                return;
            }
            handles[t].push_back(dbc);
            for (int round = 0; round < kRounds; ++round) {
                SQLHSTMT stmt = 0;
                SQLHSTMT reader = 0;
                SQLINTEGER locator = 0;
                SQLINTEGER length = 0;
                // Thread 2 in round 7 selects the text 2007, whose CLOB length must come back as
                // 4.
                std::string value = std::to_string(t * 1000 + round);
                bool ok = SQLAllocStmt(dbc, &stmt) == SQL_SUCCESS &&
                          SQLAllocStmt(dbc, &reader) == SQL_SUCCESS &&
                          exec(stmt, "SELECT CAST('" + value + "' AS CLOB)") == SQL_SUCCESS &&
                          SQLBindCol(stmt, 1, SQL_C_CLOB_LOCATOR, &locator, 0, nullptr) == 0 &&
                          SQLFetch(stmt) == SQL_SUCCESS &&
                          SQLGetLength(reader, SQL_C_CLOB_LOCATOR, locator, &length, nullptr) ==
                              SQL_SUCCESS &&
                          length == static_cast<SQLINTEGER>(value.size());
                if (!ok) ++failures[t];
                // Handles are recorded even though they are freed at the end of the round.
                handles[t].push_back(stmt);
                handles[t].push_back(reader);
                SQLFreeStmt(stmt, SQL_DROP);
                SQLFreeStmt(reader, SQL_DROP);
            }
            if (SQLFreeConnect(dbc) != SQL_SUCCESS) ++failures[t];
        });
    }
    for (std::thread& thread : threads) thread.join();
    std::vector<SQLINTEGER> all;
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(failures[t], 0) << "thread " << t;
        all.insert(all.end(), handles[t].begin(), handles[t].end());
    }
    std::sort(all.begin(), all.end());
    // Once sorted, any number given out twice would sit next to its twin. The test thus expects
    // freed statement numbers never to be handed out again, across rounds and threads.
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "a handle given twice";
}

// ---- Statements ------------------------------------------------------------

TEST_F(CliTest, SqlErrorsAnswerMinusOneWithTheMessage) {
    run("CREATE TABLE u(k INTEGER UNIQUE)");
    run("INSERT INTO u VALUES(1)");
    struct Case {
        std::string sql;
        const char* message;
    };
    // Each text fails in its own way: a parse error, an unknown table, two statements, an empty
    // text, and a constraint that fails only when the insert runs.
    const std::vector<Case> cases = {
        {"SELEC 1", "syntax error"},
        {"SELECT * FROM missing", "no such table"},
        {"SELECT 1; SELECT 2", "more than one SQL statement"},
        {"", "no SQL statement"},
        {"INSERT INTO u VALUES(1)", "UNIQUE constraint failed"},  // fails when run
    };
    for (const Case& c : cases) {
        EXPECT_EQ(exec(stmt_, c.sql), SQL_ERROR) << c.sql;
        EXPECT_NE(lastError(stmt_).find(c.message), std::string::npos)
            << c.sql << ": " << lastError(stmt_);
        // A failed exec leaves no cursor behind, so fetching fails too.
        EXPECT_EQ(SQLFetch(stmt_), SQL_ERROR) << "no cursor after " << c.sql;
    }
    // A negative length other than SQL_NTS and a null text are both refused.
    EXPECT_EQ(SQLExecDirect(stmt_, sqlText("SELECT 1"), -5), SQL_ERROR);
    EXPECT_EQ(SQLExecDirect(stmt_, nullptr, SQL_NTS), SQL_ERROR);
    // A successful call clears the message.
    EXPECT_EQ(exec(stmt_, "SELECT 1"), SQL_SUCCESS);
    // SQL_NO_DATA_FOUND here means the statement holds no message any more.
    EXPECT_EQ(qorcliLastError(stmt_, nullptr, 0, nullptr), SQL_NO_DATA_FOUND);
}

TEST_F(CliTest, StatementTextLength) {
    SQLINTEGER value = 0;
    // Bound before any statement runs, the column binding survives each SQLExecDirect below.
    ASSERT_EQ(SQLBindCol(stmt_, 1, SQL_C_LONG, &value, 0, nullptr), SQL_SUCCESS);
    struct Case {
        std::string text;
        SQLINTEGER length;
        SQLINTEGER expected;
    };
    // With length 8 only SELECT 7 is read and the garbage after it ignored; a trailing semicolon
    // and comment do not count as a second statement.
    const std::vector<Case> cases = {
        {"SELECT 7 and then some garbage", 8, 7},
        {"SELECT 8", SQL_NTS, 8},
        {"SELECT 9; -- a closing remark\n", SQL_NTS, 9},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(SQLExecDirect(stmt_, sqlText(c.text), c.length), SQL_SUCCESS)
            << c.text << ": " << lastError(stmt_);
        ASSERT_EQ(SQLFetch(stmt_), SQL_SUCCESS);
        EXPECT_EQ(value, c.expected);
    }
}

TEST_F(CliTest, FetchEndsWithNoDataAndDoesNotStartOver) {
    run("CREATE TABLE t(v INTEGER)");
    SQLINTEGER value = 0;
    ASSERT_EQ(SQLBindCol(stmt_, 1, SQL_C_LONG, &value, 0, nullptr), SQL_SUCCESS);
    ASSERT_EQ(exec(stmt_, "SELECT v FROM t"), SQL_SUCCESS);
    // An empty result answers SQL_NO_DATA_FOUND at the first fetch.
    EXPECT_EQ(SQLFetch(stmt_), SQL_NO_DATA_FOUND);

    run("INSERT INTO t VALUES(1),(2)");
    ASSERT_EQ(exec(stmt_, "SELECT v FROM t ORDER BY v"), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(stmt_), SQL_SUCCESS);
    EXPECT_EQ(value, 1);
    ASSERT_EQ(SQLFetch(stmt_), SQL_SUCCESS);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(SQLFetch(stmt_), SQL_NO_DATA_FOUND);
    // Past the end the cursor stays there, and the bound buffer keeps the last row's value.
    EXPECT_EQ(SQLFetch(stmt_), SQL_NO_DATA_FOUND);
    EXPECT_EQ(value, 2);

    // No open cursor: closed, never executed, or a statement without rows.
    ASSERT_EQ(SQLFreeStmt(stmt_, SQL_CLOSE), SQL_SUCCESS);
    EXPECT_EQ(SQLFetch(stmt_), SQL_ERROR);
    EXPECT_EQ(SQLFetch(newStatement()), SQL_ERROR);
    ASSERT_EQ(exec(stmt_, "INSERT INTO t VALUES(3)"), SQL_SUCCESS);
    // An INSERT has no rows, so there is nothing to fetch.
    EXPECT_EQ(SQLFetch(stmt_), SQL_ERROR);
}

TEST_F(CliTest, DescribeColReportsTheSqlType) {
    run("CREATE TABLE t(b BLOB, t TEXT, c CLOB, v VARCHAR(20), i INTEGER, r REAL, n NUMERIC)");
    run("INSERT INTO t VALUES(X'01', 'x', 'y', 'z', 1, 1.5, 'not a number')");
    struct Case {
        const char* expression;
        SQLSMALLINT expected;
    };
    // Declared types decide; expressions and other declared types go by the
    // value's storage class.
    const std::vector<Case> cases = {
        {"b", SQL_BLOB},        {"t", SQL_CLOB},           {"c", SQL_CLOB},
        {"v", SQL_CLOB},        {"i", SQL_INTEGER},        {"r", SQL_DOUBLE},
        {"n", SQL_CLOB},        {"X'0102'", SQL_BLOB},     {"'abc'", SQL_CLOB},
        {"42", SQL_INTEGER},    {"2.5", SQL_DOUBLE},       {"NULL", SQL_VARCHAR},
        {"SUBSTR(b, 1, 1)", SQL_BLOB},
    };
    // Declared BLOB gives SQL_BLOB; TEXT, CLOB and VARCHAR(20) give SQL_CLOB; INTEGER and REAL
    // give SQL_INTEGER and SQL_DOUBLE. NUMERIC holding text, and every expression, follow the
    // stored value, with NULL giving SQL_VARCHAR. The answer must be the same before and after the
    // fetch.
    for (const Case& c : cases) {
        ASSERT_EQ(exec(stmt_, std::string("SELECT ") + c.expression + " FROM t"), SQL_SUCCESS);
        EXPECT_EQ(describeType(stmt_, 1), c.expected) << c.expression << " before the fetch";
        ASSERT_EQ(SQLFetch(stmt_), SQL_SUCCESS);
        EXPECT_EQ(describeType(stmt_, 1), c.expected) << c.expression << " after the fetch";
    }

    // Without a row only the declared type is known.
    ASSERT_EQ(exec(stmt_, "SELECT b, X'01' FROM t WHERE 0"), SQL_SUCCESS);
    EXPECT_EQ(describeType(stmt_, 1), SQL_BLOB);
    // An expression without a row is described as SQL_VARCHAR, like a NULL.
    EXPECT_EQ(describeType(stmt_, 2), SQL_VARCHAR);

    // Reading a BLOB as characters does not change what it is.
    char text[8];
    SQLINTEGER indicator = 0;
    ASSERT_EQ(exec(stmt_, "SELECT X'41424300'"), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(stmt_, 1, SQL_C_CHAR, text, sizeof text, &indicator), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(stmt_), SQL_SUCCESS);
    EXPECT_EQ(describeType(stmt_, 1), SQL_BLOB);
}

TEST_F(CliTest, DescribeColNameAndColumnNumber) {
    ASSERT_EQ(exec(stmt_, "SELECT 1 AS snapshot, 2 AS second"), SQL_SUCCESS);
    char name[16];
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT type = 0;
    SQLUINTEGER size = 0;
    SQLSMALLINT digits = -1;
    SQLSMALLINT nullable = -1;
    ASSERT_EQ(SQLDescribeCol(stmt_, 1, reinterpret_cast<SQLCHAR*>(name), sizeof name,
                             &nameLength, &type, &size, &digits, &nullable),
              SQL_SUCCESS);
    EXPECT_STREQ(name, "snapshot");
    // The length leaves out the NUL.
    EXPECT_EQ(nameLength, 8);
    EXPECT_EQ(type, SQL_INTEGER);
    EXPECT_EQ(digits, 0);
    // The scale comes back as 0, and nullability is reported as unknown.
    EXPECT_EQ(nullable, SQL_NULLABLE_UNKNOWN);

    // A name longer than the buffer is cut and reported with its full length.
    EXPECT_EQ(SQLDescribeCol(stmt_, 2, reinterpret_cast<SQLCHAR*>(name), 4, &nameLength,
                             nullptr, nullptr, nullptr, nullptr),
              SQL_SUCCESS_WITH_INFO);
    // Four bytes hold sec and its NUL, while nameLength still gives all 6 characters of second.
    EXPECT_STREQ(name, "sec");
    EXPECT_EQ(nameLength, 6);

    // Columns are numbered from 1 up to the result's count, here 2.
    for (SQLUSMALLINT column : {SQLUSMALLINT{0}, SQLUSMALLINT{3}}) {
        EXPECT_EQ(SQLDescribeCol(stmt_, column, nullptr, 0, nullptr, &type, nullptr, nullptr,
                                 nullptr),
                  SQL_ERROR)
            << column;
    }
    ASSERT_EQ(exec(stmt_, "CREATE TABLE t(v)"), SQL_SUCCESS);
    // A statement without a result set has no column 1.
    EXPECT_EQ(SQLDescribeCol(stmt_, 1, nullptr, 0, nullptr, &type, nullptr, nullptr, nullptr),
              SQL_ERROR);
}

TEST_F(CliTest, BoundColumnsAreFilledAtEachFetch) {
    run("CREATE TABLE t(s TEXT, i INTEGER, d REAL, b BLOB)");
    run("INSERT INTO t VALUES('hello', -7, 0.25, X'00FF10'), (NULL, NULL, NULL, NULL)");
    char text[16];
    SQLINTEGER number = 0;
    double real = 0;
    std::uint8_t blob[8];
    SQLINTEGER textInd = 0, numberInd = 0, realInd = 0, blobInd = 0;
    // ORDER BY s IS NULL sorts false (0) before true (1), so the row with values comes first; the
    // columns are bound after the exec.
    ASSERT_EQ(exec(stmt_, "SELECT s, i, d, b FROM t ORDER BY s IS NULL"), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(stmt_, 1, SQL_C_CHAR, text, sizeof text, &textInd), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(stmt_, 2, SQL_C_LONG, &number, 0, &numberInd), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(stmt_, 3, SQL_C_DOUBLE, &real, 0, &realInd), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(stmt_, 4, SQL_C_BINARY, blob, sizeof blob, &blobInd), SQL_SUCCESS);
    // Column 5 lies past the four columns and 99 is no C type; both are refused at bind time.
    EXPECT_EQ(SQLBindCol(stmt_, 5, SQL_C_LONG, &number, 0, nullptr), SQL_ERROR);
    EXPECT_EQ(SQLBindCol(stmt_, 1, 99, text, sizeof text, nullptr), SQL_ERROR);

    ASSERT_EQ(SQLFetch(stmt_), SQL_SUCCESS);
    EXPECT_STREQ(text, "hello");
    // Indicators give the full length, without the NUL for text: 5 for hello, 3 for the blob.
    EXPECT_EQ(textInd, 5);
    EXPECT_EQ(number, -7);
    EXPECT_EQ(real, 0.25);
    EXPECT_EQ(blobInd, 3);
    EXPECT_EQ(Bytes(blob, blob + 3), (Bytes{0x00, 0xFF, 0x10}));

    ASSERT_EQ(SQLFetch(stmt_), SQL_SUCCESS);
    // Every null sets its indicator to SQL_NULL_DATA; the buffers' contents are not checked.
    EXPECT_EQ(textInd, SQL_NULL_DATA);
    EXPECT_EQ(numberInd, SQL_NULL_DATA);
    EXPECT_EQ(realInd, SQL_NULL_DATA);
    EXPECT_EQ(blobInd, SQL_NULL_DATA);

    // Values cut to their buffer; a null without an indicator is an error.
    char small[4];
    std::uint8_t smallBlob[2];
    ASSERT_EQ(exec(stmt_, "SELECT s, b, NULL FROM t WHERE s IS NOT NULL"), SQL_SUCCESS);
    // Unbinding first keeps the fetch from writing into the earlier, larger buffers; column 3,
    // NULL but unbound, then causes no error.
    ASSERT_EQ(SQLFreeStmt(stmt_, SQL_UNBIND), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(stmt_, 1, SQL_C_CHAR, small, sizeof small, &textInd), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(stmt_, 2, SQL_C_BINARY, smallBlob, sizeof smallBlob, &blobInd),
              SQL_SUCCESS);
    // Cutting a value answers SQL_SUCCESS_WITH_INFO. The 4-byte buffer holds hel and a NUL, the
    // 2-byte one holds two bytes, and both indicators still report the full 5 and 3.
    ASSERT_EQ(SQLFetch(stmt_), SQL_SUCCESS_WITH_INFO);
    EXPECT_STREQ(small, "hel");
    EXPECT_EQ(textInd, 5);
    EXPECT_EQ(Bytes(smallBlob, smallBlob + 2), (Bytes{0x00, 0xFF}));
    EXPECT_EQ(blobInd, 3);

    ASSERT_EQ(exec(stmt_, "SELECT NULL"), SQL_SUCCESS);
    ASSERT_EQ(SQLFreeStmt(stmt_, SQL_UNBIND), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(stmt_, 1, SQL_C_LONG, &number, 0, nullptr), SQL_SUCCESS);
    // A null value needs an indicator to report it; without one the fetch fails.
    EXPECT_EQ(SQLFetch(stmt_), SQL_ERROR);
}

// ---- Locators --------------------------------------------------------------

// Reads a large object the way the snapshot fetch does: describe column 1,
// bind it to a locator, fetch, then read the length and the value in chunks
// of 1024 bytes through a second statement into a buffer prefixed with its
// length. Checks that a character read ends every chunk with a zero byte.
struct ChunkedRead {
    // value holds the bytes after the length prefix; chunks counts the SQLGetSubString calls.
    Bytes value;
    long chunks = 0;
};

ChunkedRead readLikeTheDriver(SQLHDBC dbc, SQLHSTMT stmt) {
    ChunkedRead result;
    SQLSMALLINT sqlType = 0;
    EXPECT_EQ(SQLDescribeCol(stmt, 1, nullptr, 0, nullptr, &sqlType, nullptr, nullptr, nullptr),
              SQL_SUCCESS);
    // Any other type gives 0, which is not a locator type.
    SQLSMALLINT locatorType = sqlType == SQL_BLOB   ? SQL_C_BLOB_LOCATOR
                              : sqlType == SQL_CLOB ? SQL_C_CLOB_LOCATOR
                                                    : 0;
    SQLINTEGER locator = 0;
    SQLINTEGER indicator = 0;
    EXPECT_EQ(SQLBindCol(stmt, 1, locatorType, &locator, 0, &indicator), SQL_SUCCESS);
    EXPECT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    SQLHSTMT second = 0;
    EXPECT_EQ(SQLAllocStmt(dbc, &second), SQL_SUCCESS);
    SQLINTEGER n = -1;
    // The length and the pieces are read through a second statement of the same connection,
    // because the first one holds the cursor the locator came from.
    EXPECT_EQ(SQLGetLength(second, locatorType, locator, &n, &indicator), SQL_SUCCESS);
    if (n < 0) return result;
    SQLSMALLINT targetType = locatorType == SQL_C_CLOB_LOCATOR ? SQL_C_CHAR : SQL_C_BINARY;
    // Room for a 4-byte length prefix, the value and one trailing zero; 0x55 fills it so stray
    // writes can be seen.
    std::vector<char> buffer(static_cast<std::size_t>(n) + 5, '\x55');
    // The prefix copies n in the machine's byte order.
    std::memcpy(buffer.data(), &n, 4);
    // Positions count from 1; byte p goes to buffer[3 + p], so byte 1 lands right after the
    // prefix.
    SQLUINTEGER p = 1;
    SQLINTEGER remaining = n;
    while (remaining > 0) {
        SQLUINTEGER chunk = static_cast<SQLUINTEGER>(std::min<SQLINTEGER>(remaining, 1024));
        // Subtracting a full 1024 even for a shorter last chunk drives remaining to zero or below,
        // which ends the loop.
        remaining -= 1024;
        SQLINTEGER returned = 0;
        EXPECT_EQ(SQLGetSubString(second, locatorType, locator, p, chunk, targetType,
                                  buffer.data() + 3 + p, 1025, &returned, &indicator),
                  SQL_SUCCESS);
        // Each call reports the bytes asked for: 1024 until the last chunk.
        EXPECT_EQ(returned, static_cast<SQLINTEGER>(chunk));
        if (targetType == SQL_C_CHAR) {
            // For n = 1025, chunk one fills indices 4 to 1027 and its zero lands at 1028, where
            // chunk two's single byte then goes; that chunk's zero lands at 1029, the spare byte.
            EXPECT_EQ(buffer[3 + p + chunk], 0) << "after " << p;
        }
        ++result.chunks;
        p += chunk;
    }
    // The prefix is skipped; the value is the next n bytes.
    result.value.assign(buffer.begin() + 4, buffer.begin() + 4 + n);
    EXPECT_EQ(SQLFreeStmt(second, SQL_DROP), SQL_SUCCESS);
    return result;
}

TEST_F(CliTest, LocatorReadsInChunks) {
    run("CREATE TABLE lobs(id INTEGER, b BLOB, c CLOB)");
    // Sizes around the 1024-byte chunk: none, one byte, exactly one chunk, one byte over, and
    // three chunks.
    const std::size_t sizes[] = {0, 1, 1024, 1025, 3000};
    for (std::size_t size : sizes) {
        // The CLOB column gets textPattern's letters as text, through a cast of their hex literal.
        run("INSERT INTO lobs VALUES(" + std::to_string(size) + ", " + hexLiteral(pattern(size)) +
            ", CAST(" + hexLiteral(textPattern(size)) + " AS TEXT))");
    }
    for (std::size_t size : sizes) {
        // Chunks are the size rounded up to 1024: 0, 1, 1, 2 and 3.
        long expectedChunks = static_cast<long>((size + 1023) / 1024);
        for (const char* column : {"b", "c"}) {
            ASSERT_EQ(exec(stmt_, std::string("SELECT ") + column +
                                      " FROM lobs WHERE id = " + std::to_string(size)),
                      SQL_SUCCESS);
            ChunkedRead read = readLikeTheDriver(dbc_, stmt_);
            Bytes expected = column[0] == 'b' ? pattern(size) : textPattern(size);
            EXPECT_EQ(read.value, expected) << column << " of " << size << " bytes";
            EXPECT_EQ(read.chunks, expectedChunks) << column << " of " << size << " bytes";
        }
    }
}

TEST_F(CliTest, GetSubStringCopiesTheAskedBytes) {
    const Bytes value = pattern(2048);
    run("CREATE TABLE lobs(b BLOB)");
    run("INSERT INTO lobs VALUES(" + hexLiteral(value) + ")");
    SQLINTEGER locator = locatorOf(stmt_, "SELECT b FROM lobs", SQL_C_BLOB_LOCATOR);
    SQLHSTMT second = newStatement();

    struct Case {
        SQLUINTEGER from;
        SQLUINTEGER length;
        SQLSMALLINT targetType;
        SQLINTEGER targetMax;
        SQLRETURN expected;
        std::size_t copied;  // bytes of the value written to the target
    };
    // Cases cover chunks at the start, in the middle and at the last byte, and a zero length. They
    // cover a character read whose zero fits in one extra byte, and targets too small for the zero
    // or the bytes, which cut and answer with information. Refused are position 0, a start past
    // 2048, a range past the end, a length that overflows, a non-copy target type and a negative
    // target size.
    const std::vector<Case> cases = {
        {1, 1024, SQL_C_BINARY, 1025, SQL_SUCCESS, 1024},
        {1025, 1024, SQL_C_BINARY, 1025, SQL_SUCCESS, 1024},
        {2048, 1, SQL_C_BINARY, 1025, SQL_SUCCESS, 1},
        {7, 0, SQL_C_BINARY, 1025, SQL_SUCCESS, 0},
        {1, 1024, SQL_C_CHAR, 1025, SQL_SUCCESS, 1024},
        {1025, 1, SQL_C_CHAR, 2, SQL_SUCCESS, 1},
        {3, 10, SQL_C_CHAR, 10, SQL_SUCCESS_WITH_INFO, 9},  // no room for the zero
        {3, 10, SQL_C_BINARY, 4, SQL_SUCCESS_WITH_INFO, 4},
        {0, 1, SQL_C_BINARY, 1025, SQL_ERROR, 0},
        {2049, 1, SQL_C_BINARY, 1025, SQL_ERROR, 0},
        {2000, 100, SQL_C_BINARY, 1025, SQL_ERROR, 0},
        {1, 0xFFFFFFFFu, SQL_C_BINARY, 1025, SQL_ERROR, 0},
        {1, 1, SQL_C_LONG, 1025, SQL_ERROR, 0},
        {1, 1, SQL_C_BINARY, -1, SQL_ERROR, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.from) + " for " + std::to_string(c.length) +
                     " into " + std::to_string(c.targetMax));
        // 0xEE marks bytes never written, so writes past the copied ones show up.
        std::vector<std::uint8_t> target(1100, 0xEE);
        SQLINTEGER returned = -1;
        ASSERT_EQ(SQLGetSubString(second, SQL_C_BLOB_LOCATOR, locator, c.from, c.length,
                                  c.targetType, target.data(), c.targetMax, &returned, nullptr),
                  c.expected);
        if (c.expected == SQL_ERROR) {
            EXPECT_EQ(target, std::vector<std::uint8_t>(1100, 0xEE)) << "target touched";
            EXPECT_FALSE(lastError(second).empty());
            continue;
        }
        // returned is the length asked for even when the target cut it: 10 where only 9 bytes fit.
        EXPECT_EQ(returned, static_cast<SQLINTEGER>(c.length));
        // from is 1-based, so byte from sits at value[from - 1].
        Bytes expected(value.begin() + (c.from - 1), value.begin() + (c.from - 1) + c.copied);
        EXPECT_EQ(Bytes(target.begin(), target.begin() + c.copied), expected);
        std::size_t end = c.copied;
        // A character read ends with a zero right after the copied bytes; with targetMax 10 that
        // leaves room for 9 bytes of value.
        if (c.targetType == SQL_C_CHAR) {
            EXPECT_EQ(target[end], 0) << "terminating zero";
            ++end;
        }
        EXPECT_EQ(target[end], 0xEE) << "written past the bytes asked for";
    }
}

TEST_F(CliTest, LocatorMustBeKnownAndOfItsType) {
    run("CREATE TABLE lobs(b BLOB, c CLOB)");
    run("INSERT INTO lobs VALUES(X'0102', 'text')");
    SQLINTEGER blob = locatorOf(stmt_, "SELECT b FROM lobs", SQL_C_BLOB_LOCATOR);
    // The CLOB locator comes from its own statement, because running stmt_ again would free the
    // BLOB locator.
    SQLHSTMT other = newStatement();
    SQLINTEGER clob = locatorOf(other, "SELECT c FROM lobs", SQL_C_CLOB_LOCATOR);
    SQLHSTMT second = newStatement();
    SQLINTEGER length = 0;
    ASSERT_EQ(SQLGetLength(second, SQL_C_BLOB_LOCATOR, blob, &length, nullptr), SQL_SUCCESS);
    // A 2-byte BLOB and a 4-character CLOB.
    EXPECT_EQ(length, 2);
    ASSERT_EQ(SQLGetLength(second, SQL_C_CLOB_LOCATOR, clob, &length, nullptr), SQL_SUCCESS);
    EXPECT_EQ(length, 4);

    struct Case {
        const char* what;
        SQLSMALLINT type;
        SQLINTEGER locator;
    };
    // A locator is refused when read as the other kind, with type 0, or by a number never given
    // out, both for its length and for substrings.
    const std::vector<Case> cases = {
        {"BLOB locator read as CLOB", SQL_C_CLOB_LOCATOR, blob},
        {"CLOB locator read as BLOB", SQL_C_BLOB_LOCATOR, clob},
        {"no locator type", 0, blob},
        {"unknown locator", SQL_C_BLOB_LOCATOR, 999999},
    };
    char target[8];
    for (const Case& c : cases) {
        EXPECT_EQ(SQLGetLength(second, c.type, c.locator, &length, nullptr), SQL_ERROR) << c.what;
        EXPECT_EQ(SQLGetSubString(second, c.type, c.locator, 1, 1, SQL_C_BINARY, target,
                                  sizeof target, &length, nullptr),
                  SQL_ERROR)
            << c.what;
    }

    // Locators belong to their connection.
    SQLHDBC dbc2 = 0;
    SQLHSTMT stmt2 = 0;
    ASSERT_EQ(SQLAllocConnect(env_, &dbc2), SQL_SUCCESS);
    ASSERT_EQ(connectTo(dbc2, ":memory:"), SQL_SUCCESS);
    ASSERT_EQ(SQLAllocStmt(dbc2, &stmt2), SQL_SUCCESS);
    // The number is unknown on the second connection, which keeps its own locators.
    EXPECT_EQ(SQLGetLength(stmt2, SQL_C_BLOB_LOCATOR, blob, &length, nullptr), SQL_ERROR);
    EXPECT_EQ(SQLFreeConnect(dbc2), SQL_SUCCESS);
}

TEST_F(CliTest, LocatorLivesUntilItsStatementIsDroppedOrRerun) {
    run("CREATE TABLE lobs(id INTEGER, b BLOB)");
    run("INSERT INTO lobs VALUES(1, X'01'), (2, X'0202')");
    SQLHSTMT reader = newStatement();
    SQLINTEGER length = 0;
    auto lengthOf = [&](SQLINTEGER locator) {
        length = -1;
        SQLRETURN rc = SQLGetLength(reader, SQL_C_BLOB_LOCATOR, locator, &length, nullptr);
        return rc == SQL_SUCCESS ? length : -1;
    };

    // Every fetch makes a new locator; closing the cursor keeps them.
    SQLINTEGER locator = 0;
    SQLINTEGER indicator = 0;
    ASSERT_EQ(exec(stmt_, "SELECT b FROM lobs ORDER BY id"), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(stmt_, 1, SQL_C_BLOB_LOCATOR, &locator, 0, &indicator), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(stmt_), SQL_SUCCESS);
    // The bound variable is overwritten at each fetch, so each locator is saved before the next
    // one.
    SQLINTEGER first = locator;
    ASSERT_EQ(SQLFetch(stmt_), SQL_SUCCESS);
    SQLINTEGER second = locator;
    EXPECT_NE(first, second);
    // Closing the cursor keeps the locators readable.
    ASSERT_EQ(SQLFreeStmt(stmt_, SQL_CLOSE), SQL_SUCCESS);
    EXPECT_EQ(lengthOf(first), 1);
    EXPECT_EQ(lengthOf(second), 2);

    // Running the statement again frees them.
    ASSERT_EQ(exec(stmt_, "SELECT b FROM lobs WHERE id = 2"), SQL_SUCCESS);
    // Re-executing stmt_ frees the locators of its earlier run even before any new fetch.
    EXPECT_EQ(lengthOf(first), -1);
    EXPECT_EQ(lengthOf(second), -1);
    ASSERT_EQ(SQLFetch(stmt_), SQL_SUCCESS);
    SQLINTEGER third = locator;
    EXPECT_EQ(lengthOf(third), 2);

    // So does dropping it.
    ASSERT_EQ(SQLFreeStmt(stmt_, SQL_DROP), SQL_SUCCESS);
    // Dropping the statement frees its locators too.
    EXPECT_EQ(lengthOf(third), -1);

    // A null value gives no locator.
    SQLHSTMT nulls = newStatement();
    // 77 shows that the fetch writes 0 for a null rather than leaving the variable alone.
    locator = 77;
    ASSERT_EQ(exec(nulls, "SELECT CAST(NULL AS BLOB)"), SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(nulls, 1, SQL_C_BLOB_LOCATOR, &locator, 0, &indicator), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(nulls), SQL_SUCCESS);
    EXPECT_EQ(indicator, SQL_NULL_DATA);
    EXPECT_EQ(locator, 0);
}

// ---- Prepared statements and parameters ------------------------------------

// The storage class of column v of row id in table p and its hex() image
// (the bytes of a blob or text, the decimal text of a number).
std::pair<std::string, std::string> storedValue(SQLHDBC dbc, int id) {
    SQLHSTMT stmt = 0;
    EXPECT_EQ(SQLAllocStmt(dbc, &stmt), SQL_SUCCESS);
    char type[16] = {};
    char image[64] = {};
    // One indicator serves both columns; its value is not read.
    SQLINTEGER indicator = 0;
    EXPECT_EQ(exec(stmt, "SELECT typeof(v), hex(v) FROM p WHERE id = " + std::to_string(id)),
              SQL_SUCCESS);
    EXPECT_EQ(SQLBindCol(stmt, 1, SQL_C_CHAR, type, sizeof type, &indicator), SQL_SUCCESS);
    EXPECT_EQ(SQLBindCol(stmt, 2, SQL_C_CHAR, image, sizeof image, &indicator), SQL_SUCCESS);
    EXPECT_EQ(SQLFetch(stmt), SQL_SUCCESS) << "row " << id;
    SQLFreeStmt(stmt, SQL_DROP);
    return {type, image};
}

TEST_F(CliTest, BoundParametersAreSentAsTheirSqlType) {
    run("CREATE TABLE p(id INTEGER, v)");
    char text[] = "ab\0cd";  // a NUL inside: SQL_NTS stops there, a length does not
    std::uint8_t bytes[] = {0x00, 0xFF, 0x10};
    SQLINTEGER number = -7;
    double real = 0.25;
    struct Case {
        const char* what;
        SQLSMALLINT valueType;
        SQLSMALLINT parameterType;
        SQLPOINTER value;
        SQLINTEGER bufferLength;
        std::optional<SQLINTEGER> lengthOrIndicator;  // none: a null pointer
        const char* storage;
        const char* hex;
    };
    // Binary goes by its indicator, or by bufferLength when there is none (2 bytes); SQL_NULL_DATA
    // stores a null. Characters sent as SQL_BLOB keep all 5 bytes with the inner NUL, while as
    // text SQL_NTS or no indicator stops at the NUL. The SQL type decides the storage: binary sent
    // as SQL_CLOB is text, an integer sent as SQL_DOUBLE is real.
    const std::vector<Case> cases = {
        {"binary as blob", SQL_C_BINARY, SQL_BLOB, bytes, 0, 3, "blob", "00FF10"},
        {"binary without indicator", SQL_C_BINARY, SQL_BLOB, bytes, 2, std::nullopt, "blob", "00FF"},
        {"empty binary", SQL_C_BINARY, SQL_BLOB, bytes, 0, 0, "blob", ""},
        {"null binary", SQL_C_BINARY, SQL_BLOB, nullptr, 0, SQL_NULL_DATA, "null", ""},
        {"characters as blob", SQL_C_CHAR, SQL_BLOB, text, 0, 5, "blob", "6162006364"},
        {"NUL-terminated text", SQL_C_CHAR, SQL_VARCHAR, text, 0, SQL_NTS, "text", "6162"},
        {"text without indicator", SQL_C_CHAR, SQL_CLOB, text, 0, std::nullopt, "text", "6162"},
        {"text of a given length", SQL_C_CHAR, SQL_CHAR, text + 3, 0, 1, "text", "63"},
        {"binary as text", SQL_C_BINARY, SQL_CLOB, text, 0, 2, "text", "6162"},
        {"integer", SQL_C_LONG, SQL_INTEGER, &number, 0, std::nullopt, "integer", "2D37"},  // hex of "-7"
        {"integer as double", SQL_C_LONG, SQL_DOUBLE, &number, 0, 0, "real", "2D372E30"},
        {"double", SQL_C_DOUBLE, SQL_DOUBLE, &real, 0, 0, "real", "302E3235"},
        {"null integer", SQL_C_LONG, SQL_INTEGER, &number, 0, SQL_NULL_DATA, "null", ""},
    };
    ASSERT_EQ(SQLPrepare(stmt_, sqlText("INSERT INTO p VALUES(?, ?)"), SQL_NTS), SQL_SUCCESS)
        << lastError(stmt_);
    SQLINTEGER id = 0;
    // Parameter 1 is bound once to id; since values are read when the statement runs, each ++id
    // below gives the next row its number.
    ASSERT_EQ(SQLBindParameter(stmt_, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, &id, 0,
                               nullptr),
              SQL_SUCCESS);
    SQLINTEGER indicator = 0;
    for (const Case& c : cases) {
        ++id;
        // indicator is shared by all cases and set only when a case has one; the others bind a
        // null pointer.
        if (c.lengthOrIndicator) indicator = *c.lengthOrIndicator;
        ASSERT_EQ(SQLBindParameter(stmt_, 2, SQL_PARAM_INPUT, c.valueType, c.parameterType, 0, 0,
                                   c.value, c.bufferLength,
                                   c.lengthOrIndicator ? &indicator : nullptr),
                  SQL_SUCCESS)
            << c.what << ": " << lastError(stmt_);
        ASSERT_EQ(SQLExecute(stmt_), SQL_SUCCESS) << c.what << ": " << lastError(stmt_);
    }
    id = 0;
    for (const Case& c : cases) {
        ++id;
        // Rows are read back by id, which is the case's position counted from 1.
        std::pair<std::string, std::string> stored = storedValue(dbc_, id);
        EXPECT_EQ(stored.first, c.storage) << c.what;
        EXPECT_EQ(stored.second, c.hex) << c.what;
    }
}

TEST_F(CliTest, ParameterValuesAreReadWhenTheStatementRuns) {
    run("CREATE TABLE p(id INTEGER, v BLOB)");
    const Bytes big = pattern(3 * 1024 * 1024 + 17);
    Bytes value = bytesOf("first");
    SQLINTEGER id = 1;
    SQLINTEGER length = static_cast<SQLINTEGER>(value.size());
    ASSERT_EQ(SQLPrepare(stmt_, sqlText("INSERT INTO p VALUES(?, ?)"), SQL_NTS), SQL_SUCCESS);
    ASSERT_EQ(SQLBindParameter(stmt_, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, &id, 0,
                               nullptr),
              SQL_SUCCESS);
    ASSERT_EQ(SQLBindParameter(stmt_, 2, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_BLOB, 0, 0,
                               value.data(), 0, &length),
              SQL_SUCCESS);
    const Bytes later = bytesOf("FIRST");
    // The buffer changes after the bind, and the stored row must hold the new contents.
    std::copy(later.begin(), later.end(), value.begin());  // same buffer, new contents
    ASSERT_EQ(SQLExecute(stmt_), SQL_SUCCESS) << lastError(stmt_);

    // Rebinding to a large value; the same statement runs again.
    id = 2;
    // This time the column size is the value's full length; the 3 MiB and 17 bytes go through the
    // same prepared insert.
    length = static_cast<SQLINTEGER>(big.size());
    ASSERT_EQ(SQLBindParameter(stmt_, 2, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_BLOB,
                               static_cast<SQLUINTEGER>(big.size()), 0,
                               const_cast<std::uint8_t*>(big.data()), 0, &length),
              SQL_SUCCESS);
    ASSERT_EQ(SQLExecute(stmt_), SQL_SUCCESS) << lastError(stmt_);

    SQLHSTMT reader = newStatement();
    ASSERT_EQ(exec(reader, "SELECT v FROM p WHERE id = 1"), SQL_SUCCESS);
    EXPECT_EQ(readLikeTheDriver(dbc_, reader).value, bytesOf("FIRST"));
    ASSERT_EQ(exec(reader, "SELECT v FROM p WHERE id = 2"), SQL_SUCCESS);
    // Reading back through the chunked reader checks a value far larger than one chunk.
    EXPECT_EQ(readLikeTheDriver(dbc_, reader).value, big);

    // A query keeps the values it ran with while its rows are fetched; once
    // its cursor is closed it runs again with the values of then.
    SQLHSTMT query = newStatement();
    SQLINTEGER from = 1;
    SQLINTEGER found = 0;
    ASSERT_EQ(SQLPrepare(query, sqlText("SELECT id FROM p WHERE id >= ? ORDER BY id"), SQL_NTS),
              SQL_SUCCESS);
    ASSERT_EQ(SQLBindParameter(query, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, &from,
                               0, nullptr),
              SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(query, 1, SQL_C_LONG, &found, 0, nullptr), SQL_SUCCESS);
    // from is read here, at execute; changing it to 2 afterwards does not alter the rows already
    // selected.
    ASSERT_EQ(SQLExecute(query), SQL_SUCCESS);
    from = 2;
    ASSERT_EQ(SQLFetch(query), SQL_SUCCESS);
    EXPECT_EQ(found, 1);
    ASSERT_EQ(SQLFetch(query), SQL_SUCCESS);
    EXPECT_EQ(found, 2);
    EXPECT_EQ(SQLFetch(query), SQL_NO_DATA_FOUND);
    ASSERT_EQ(SQLFreeStmt(query, SQL_CLOSE), SQL_SUCCESS);
    // Once closed, the cursor is gone, and the next execute reads from anew: only row 2 is left.
    EXPECT_EQ(SQLFetch(query), SQL_ERROR);
    ASSERT_EQ(SQLExecute(query), SQL_SUCCESS) << lastError(query);
    ASSERT_EQ(SQLFetch(query), SQL_SUCCESS);
    EXPECT_EQ(found, 2);
    EXPECT_EQ(SQLFetch(query), SQL_NO_DATA_FOUND);

    // Texts too: the rows after the first still see the value of the run.
    SQLHSTMT echo = newStatement();
    char label[] = "old";
    char seen[8] = {};
    ASSERT_EQ(SQLPrepare(echo, sqlText("SELECT ? FROM p ORDER BY id"), SQL_NTS), SQL_SUCCESS);
    ASSERT_EQ(SQLBindParameter(echo, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 0, 0, label, 0,
                               nullptr),
              SQL_SUCCESS);
    ASSERT_EQ(SQLBindCol(echo, 1, SQL_C_CHAR, seen, sizeof seen, nullptr), SQL_SUCCESS);
    ASSERT_EQ(SQLExecute(echo), SQL_SUCCESS);
    // The text was taken when the statement ran, so both rows still show old.
    std::memcpy(label, "new", 3);
    ASSERT_EQ(SQLFetch(echo), SQL_SUCCESS);
    EXPECT_STREQ(seen, "old");
    ASSERT_EQ(SQLFetch(echo), SQL_SUCCESS);
    EXPECT_STREQ(seen, "old");

    // SQLExecDirect uses the bound parameters too.
    from = 3;
    // query still has parameter 1 bound to from and column 1 to found, so the exec gives 3 + 1 =
    // 4.
    ASSERT_EQ(exec(query, "SELECT ? + 1"), SQL_SUCCESS) << lastError(query);
    ASSERT_EQ(SQLFetch(query), SQL_SUCCESS);
    EXPECT_EQ(found, 4);
}

TEST_F(CliTest, ParameterMistakesFailWithAMessage) {
    SQLINTEGER number = 1;
    double real = 1;
    std::uint8_t bytes[4] = {};
    auto bind = [&](SQLUSMALLINT n, SQLSMALLINT direction, SQLSMALLINT valueType,
                    SQLSMALLINT parameterType, SQLPOINTER value, SQLINTEGER bufferLength) {
        return SQLBindParameter(stmt_, n, direction, valueType, parameterType, 0, 0, value,
                                bufferLength, nullptr);
    };
    struct Refused {
        const char* what;
        std::function<SQLRETURN()> call;
        const char* message;
    };
    // Each mistake is caught at bind time: parameter 0, a direction other than input, a locator as
    // value, SQL type 99, a double or an integer sent as a type it cannot be, and a negative
    // buffer length.
    const std::vector<Refused> refused = {
        {"parameter 0", [&] { return bind(0, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, &number, 0); },
         "invalid parameter number"},
        {"an output parameter", [&] { return bind(1, 4, SQL_C_LONG, SQL_INTEGER, &number, 0); },
         "only input parameters"},
        {"a locator value", [&] { return bind(1, SQL_PARAM_INPUT, SQL_C_BLOB_LOCATOR, SQL_BLOB, &number, 0); },
         "invalid value type"},
        {"an unknown SQL type", [&] { return bind(1, SQL_PARAM_INPUT, SQL_C_LONG, 99, &number, 0); },
         "invalid parameter type"},
        {"a double as blob", [&] { return bind(1, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_BLOB, &real, 0); },
         "cannot be sent"},
        {"an integer as text", [&] { return bind(1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_VARCHAR, &number, 0); },
         "cannot be sent"},
        {"a negative buffer length", [&] { return bind(1, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_BLOB, bytes, -1); },
         "invalid buffer length"},
    };
    for (const Refused& r : refused) {
        EXPECT_EQ(r.call(), SQL_ERROR) << r.what;
        EXPECT_NE(lastError(stmt_).find(r.message), std::string::npos) << r.what << ": " << lastError(stmt_);
    }

    // Mistakes found when the statement runs; it runs once they are mended.
    run("CREATE TABLE p(a, b)");
    // Nothing is prepared on stmt_ yet, and an SQLExecDirect does not leave a statement behind for
    // SQLExecute either.
    EXPECT_EQ(SQLExecute(stmt_), SQL_ERROR);
    EXPECT_NE(lastError(stmt_).find("no prepared statement"), std::string::npos);
    ASSERT_EQ(exec(stmt_, "SELECT 1"), SQL_SUCCESS);
    EXPECT_EQ(SQLExecute(stmt_), SQL_ERROR) << "after SQLExecDirect";

    ASSERT_EQ(SQLPrepare(stmt_, sqlText("INSERT INTO p VALUES(?, ?)"), SQL_NTS), SQL_SUCCESS);
    ASSERT_EQ(bind(1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, &number, 0), SQL_SUCCESS);
    // Every marker must be bound before the run.
    EXPECT_EQ(SQLExecute(stmt_), SQL_ERROR);
    EXPECT_NE(lastError(stmt_).find("parameter 2 is not bound"), std::string::npos);

    SQLINTEGER length = -5;
    ASSERT_EQ(SQLBindParameter(stmt_, 2, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_BLOB, 3, 0, bytes, 0,
                               &length),
              SQL_SUCCESS);
    // -5 is neither a length nor a special value. The indicator is read at execute, so setting it
    // to 4 next gives a new error without a rebind: 4 bytes over the declared column size 3.
    EXPECT_EQ(SQLExecute(stmt_), SQL_ERROR);
    EXPECT_NE(lastError(stmt_).find("parameter 2 has an invalid length"), std::string::npos);
    length = 4;
    EXPECT_EQ(SQLExecute(stmt_), SQL_ERROR);
    EXPECT_NE(lastError(stmt_).find("more than its column size 3"), std::string::npos)
        << lastError(stmt_);
    length = 0;
    ASSERT_EQ(SQLBindParameter(stmt_, 2, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_BLOB, 3, 0, nullptr,
                               0, &length),
              SQL_SUCCESS);
    // A null value pointer with a positive length has nothing to send.
    length = 1;
    EXPECT_EQ(SQLExecute(stmt_), SQL_ERROR);
    EXPECT_NE(lastError(stmt_).find("parameter 2 has no value"), std::string::npos);
    length = 3;
    ASSERT_EQ(SQLBindParameter(stmt_, 2, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_BLOB, 3, 0, bytes, 0,
                               &length),
              SQL_SUCCESS);
    // 3 bytes within column size 3 now run.
    EXPECT_EQ(SQLExecute(stmt_), SQL_SUCCESS) << lastError(stmt_);

    // SQL_RESET_PARAMS drops every binding; bindings beyond the markers
    // do not matter.
    ASSERT_EQ(SQLFreeStmt(stmt_, SQL_RESET_PARAMS), SQL_SUCCESS);
    EXPECT_EQ(SQLExecute(stmt_), SQL_ERROR);
    EXPECT_NE(lastError(stmt_).find("parameter 1 is not bound"), std::string::npos);
    ASSERT_EQ(bind(1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, &number, 0), SQL_SUCCESS);
    ASSERT_EQ(bind(2, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, &number, 0), SQL_SUCCESS);
    // A third binding for a statement with two markers is accepted and ignored.
    ASSERT_EQ(bind(3, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, &number, 0), SQL_SUCCESS);
    EXPECT_EQ(SQLExecute(stmt_), SQL_SUCCESS) << lastError(stmt_);

    // A failed preparation leaves nothing to execute.
    EXPECT_EQ(SQLPrepare(stmt_, sqlText("INSERT INTO nowhere VALUES(?)"), SQL_NTS), SQL_ERROR);
    EXPECT_NE(lastError(stmt_).find("no such table"), std::string::npos);
    // The failed SQLPrepare also removed the statement prepared before it.
    EXPECT_EQ(SQLExecute(stmt_), SQL_ERROR);
    // Two statements are refused at preparation, as they are at direct execution.
    EXPECT_EQ(SQLPrepare(stmt_, sqlText("SELECT 1; SELECT 2"), SQL_NTS), SQL_ERROR);
}

// ---- Test hooks ------------------------------------------------------------

TEST_F(CliTest, ForcedReturnCodes) {
    run("CREATE TABLE t(b BLOB)");
    run("INSERT INTO t VALUES(X'01'), (X'0203')");
    // ORDER BY length(b) puts the 1-byte value first, so the indicator tells which row a fetch
    // brought.
    ASSERT_EQ(exec(stmt_, "SELECT b FROM t ORDER BY length(b)"), SQL_SUCCESS);

    // A forced success with information still does the call's work.
    qorcliTestForceReturn("SQLDescribeCol", SQL_SUCCESS_WITH_INFO, 1);
    SQLSMALLINT type = 0;
    EXPECT_EQ(SQLDescribeCol(stmt_, 1, nullptr, 0, nullptr, &type, nullptr, nullptr, nullptr),
              SQL_SUCCESS);
    type = 0;
    EXPECT_EQ(SQLDescribeCol(stmt_, 1, nullptr, 0, nullptr, &type, nullptr, nullptr, nullptr),
              SQL_SUCCESS_WITH_INFO);
    // type was reset to 0 before, so SQL_BLOB proves the forced call still described the column.
    EXPECT_EQ(type, SQL_BLOB);
    EXPECT_EQ(SQLDescribeCol(stmt_, 1, nullptr, 0, nullptr, &type, nullptr, nullptr, nullptr),
              SQL_SUCCESS);

    // A forced failure does nothing: the cursor does not move.
    std::uint8_t value[4];
    SQLINTEGER indicator = 0;
    ASSERT_EQ(SQLBindCol(stmt_, 1, SQL_C_BINARY, value, sizeof value, &indicator), SQL_SUCCESS);
    qorcliTestForceReturn("SQLFetch", SQL_ERROR, 0);
    // With 0 the very next call is forced; the cursor stays put, so the real fetch after it still
    // brings the 1-byte first row.
    EXPECT_EQ(SQLFetch(stmt_), SQL_ERROR);
    ASSERT_EQ(SQLFetch(stmt_), SQL_SUCCESS);
    EXPECT_EQ(indicator, 1);
    qorcliTestForceReturn("SQLFetch", SQL_NO_DATA_FOUND, 0);
    EXPECT_EQ(SQLFetch(stmt_), SQL_NO_DATA_FOUND);
    ASSERT_EQ(SQLFetch(stmt_), SQL_SUCCESS);
    EXPECT_EQ(indicator, 2);

    // Forcing is per thread, and a reset withdraws it.
    qorcliTestForceReturn("SQLExecDirect", -7, 0);
    SQLRETURN elsewhere = 0;
    std::thread([&] {
        SQLHSTMT s = 0;
        elsewhere = SQLAllocStmt(dbc_, &s) == SQL_SUCCESS ? exec(s, "SELECT 1") : SQL_ERROR;
    }).join();
    // The other thread's exec is not forced; the -7 stays pending in this thread until the reset
    // below withdraws it.
    EXPECT_EQ(elsewhere, SQL_SUCCESS);
    qorcliTestReset();
    EXPECT_EQ(exec(stmt_, "SELECT 1"), SQL_SUCCESS);

    // Even unknown handles can be made to answer something else.
    qorcliTestForceReturn("SQLFreeStmt", SQL_SUCCESS_WITH_INFO, 0);
    // A forced success with information still runs the call, so an unknown handle's
    // SQL_INVALID_HANDLE stands; the forced -5 below answers in its place.
    EXPECT_EQ(SQLFreeStmt(123456789, SQL_DROP), SQL_INVALID_HANDLE);
    qorcliTestForceReturn("SQLFreeStmt", -5, 0);
    EXPECT_EQ(SQLFreeStmt(123456789, SQL_DROP), -5);
}

TEST_F(CliTest, CallsAreCountedPerFunctionAndThread) {
    EXPECT_EQ(qorcliTestCallCount("SQLExecDirect"), 0);
    exec(stmt_, "SELECT 1");
    exec(stmt_, "SELEC");
    // Calls count even when they fail or name an unknown handle: all three SQLExecDirect calls
    // count.
    exec(987654321, "SELECT 1");
    SQLFetch(stmt_);
    EXPECT_EQ(qorcliTestCallCount("SQLExecDirect"), 3);
    EXPECT_EQ(qorcliTestCallCount("SQLFetch"), 1);
    EXPECT_EQ(qorcliTestCallCount("SQLGetLength"), 0);

    long elsewhere = -1;
    std::thread([&] {
        exec(stmt_, "SELECT 1");
        elsewhere = qorcliTestCallCount("SQLExecDirect");
    }).join();
    // The other thread starts from 0 and sees only its own call, while this thread's count is
    // unchanged.
    EXPECT_EQ(elsewhere, 1);
    EXPECT_EQ(qorcliTestCallCount("SQLExecDirect"), 3);
    qorcliTestReset();
    // The reset clears the counts, which is why SetUp and TearDown call it.
    EXPECT_EQ(qorcliTestCallCount("SQLExecDirect"), 0);
}

// ---- String-record conversion ------------------------------------------------

enum class Order { little, big };

// Writes the low width bytes of value, highest first for big and lowest first for little: 0x2080
// over 2 bytes is 20 80 big and 80 20 little. Bits above width bytes are dropped.
void putOrdered(Bytes& out, std::uint32_t value, int width, Order order) {
    for (int k = 0; k < width; ++k) {
        int shift = order == Order::big ? 8 * (width - 1 - k) : 8 * k;
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// A 22-byte record header: kind, class, record type, length word, two
// identifier words, each value after its tag byte.
Bytes recordHeader(std::uint16_t type, std::uint32_t lengthWord, Order order) {
    // Byte layout: two tag-value pairs of one byte each, the tagged 2-byte type at 4 to 6, then
    // three tagged 4-byte words starting at 7, 12 and 17. The length word's value is thus at 8 to
    // 11, where WidenedRecordCarriesItsNewLengths reads it.
    Bytes out;
    out.push_back(0x41);
    out.push_back(0x07);
    out.push_back(0x41);
    out.push_back(0x03);
    out.push_back(0x42);
    putOrdered(out, type, 2, order);
    out.push_back(0x44);
    putOrdered(out, lengthWord, 4, order);
    out.push_back(0x44);
    putOrdered(out, 0x01020304, 4, order);
    out.push_back(0x44);
    putOrdered(out, 0x0A0B0C0D, 4, order);
    return out;
}

// Widths 1 and 2 have their own tags; any other width, used here for 4, gets the third.
std::uint8_t tagFor(int width) { return width == 1 ? 0x4B : width == 2 ? 0x8B : 0xCB; }

// A string record whose string has a length field of `width` bytes.
Bytes stringRecord(const Bytes& text, int width, Order order) {
    // The length word is 16 + width + text size. kCafeLatin1 with a 1-byte field gives 21, and the
    // record is 22 + 1 + 1 + 4 = 28 bytes.
    Bytes out = recordHeader(0x2080, static_cast<std::uint32_t>(16 + width + text.size()), order);
    out.push_back(tagFor(width));
    putOrdered(out, static_cast<std::uint32_t>(text.size()), width, order);
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes repeated(const Bytes& unit, std::size_t count) {
    Bytes out;
    for (std::size_t i = 0; i < count; ++i) out.insert(out.end(), unit.begin(), unit.end());
    return out;
}

// The marker tells the conversion the writer's byte order: -1 for big, 0 for little. 0xFFFFFFFF
// also means big, as ArgumentsThatAskForNoConversion shows.
std::int64_t markerOf(Order order) { return order == Order::big ? -1 : 0; }

// Each constant has a twin in the other named encoding; the UTF-8 form is longer wherever a
// character takes two bytes, so kCafeUtf8 has 5 bytes against kCafeLatin1's 4.
const Bytes kGroesseLatin1 = {'G', 'r', 0xF6, 0xDF, 'e'};
const Bytes kGroesseUtf8 = {'G', 'r', 0xC3, 0xB6, 0xC3, 0x9F, 'e'};
const Bytes kCafeLatin1 = {'c', 'a', 'f', 0xE9};
const Bytes kCafeUtf8 = {'c', 'a', 'f', 0xC3, 0xA9};
const Bytes kEAcuteLatin1 = {0xE9};
const Bytes kEAcuteUtf8 = {0xC3, 0xA9};
const Bytes kUUmlautLatin1 = {0xFC};
const Bytes kUUmlautUtf8 = {0xC3, 0xBC};

// A run in code page 819 and the same run in 1208: lengths that cross 255
// and 65535 widen their tags, a 2-byte field never narrows, 255 bytes still
// fit one byte. The run ends with the first byte of the next record header.
struct Runs {
    Bytes latin1;
    Bytes utf8;
};

// A piece without its last byte: what the conversion gives back in place of
// the run when it converts nothing.
Bytes withoutLast(Bytes b) {
    // An empty piece stays empty.
    if (!b.empty()) b.pop_back();
    return b;
}

Runs latin1AndUtf8Runs(Order order) {
    // 127 two-byte kUUmlautUtf8 characters and one a make 255 UTF-8 bytes, the most a 1-byte field
    // holds, so this record keeps its width; 128 of them make 256 and widen to 2.
    Bytes almost255 = repeated(kUUmlautLatin1, 127);
    almost255.push_back('a');
    Bytes almost255Utf8 = repeated(kUUmlautUtf8, 127);
    almost255Utf8.push_back('a');
    Runs runs;
    // 200 kEAcute characters take 200 bytes in Latin-1 but 400 in UTF-8, so width 1 becomes 2.
    // 40000 of them take 80000 bytes, past 65535, so 2 becomes 4. plain keeps its 2 although 5
    // bytes would fit in 1, and the empty string keeps 1.
    runs.latin1 = concat({
        stringRecord(kGroesseLatin1, 1, order),
        stringRecord(kCafeLatin1, 1, order),
        stringRecord({}, 1, order),
        stringRecord(repeated(kEAcuteLatin1, 200), 1, order),
        stringRecord(bytesOf("plain"), 2, order),
        stringRecord(almost255, 1, order),
        stringRecord(repeated(kUUmlautLatin1, 128), 1, order),
        stringRecord(repeated(kEAcuteLatin1, 40000), 2, order),
        Bytes{0x41},
    });
    runs.utf8 = concat({
        stringRecord(kGroesseUtf8, 1, order),
        stringRecord(kCafeUtf8, 1, order),
        stringRecord({}, 1, order),
        stringRecord(repeated(kEAcuteUtf8, 200), 2, order),
        stringRecord(bytesOf("plain"), 2, order),
        stringRecord(almost255Utf8, 1, order),
        stringRecord(repeated(kUUmlautUtf8, 128), 2, order),
        stringRecord(repeated(kEAcuteUtf8, 40000), 4, order),
        Bytes{0x41},
    });
    return runs;
}

class ConversionTest : public CliTest {
protected:
    // The function's result for a literal piece; nullopt for a null result
    // or a failing statement.
    std::optional<Bytes> convert(const std::string& function, const Bytes& piece, int fromCp,
                                 int toCp, std::int64_t marker) {
        // The function gets the piece as a blob literal, then the two code pages and the marker.
        std::string sql = "SELECT " + function + "(" + hexLiteral(piece) + ", " +
                          std::to_string(fromCp) + ", " + std::to_string(toCp) + ", " +
                          std::to_string(marker) + ")";
        // Sized for the converted text to grow and for length fields to widen.
        Bytes out(piece.size() * 4 + 64);
        SQLINTEGER indicator = 0;
        if (exec(stmt_, sql) != SQL_SUCCESS) {
            ADD_FAILURE() << lastError(stmt_);
            return std::nullopt;
        }
        EXPECT_EQ(SQLBindCol(stmt_, 1, SQL_C_BINARY, out.data(),
                             static_cast<SQLINTEGER>(out.size()), &indicator),
                  SQL_SUCCESS);
        EXPECT_EQ(SQLFetch(stmt_), SQL_SUCCESS);
        // out is freed on return, so the binding must go before a later statement on stmt_ fetches
        // into it.
        EXPECT_EQ(SQLFreeStmt(stmt_, SQL_UNBIND), SQL_SUCCESS);
        if (indicator == SQL_NULL_DATA) return std::nullopt;
        EXPECT_LE(static_cast<std::size_t>(indicator), out.size());
        // The indicator is the result's full length, checked above to fit the buffer.
        out.resize(static_cast<std::size_t>(indicator));
        return out;
    }
};

// The query the snapshot fetch builds, run over a stored snapshot and read
// through locators; both functions, both byte orders.
TEST_F(ConversionTest, SnapshotQueryConvertsTheStringRecords) {
    run("CREATE TABLE explain_statement(id INTEGER, snapshot BLOB)");
    for (const char* function : {"QLBLOB_CP_SMALL", "QLBLOB_CP_LARGE"}) {
        for (Order order : {Order::little, Order::big}) {
            SCOPED_TRACE(std::string(function) + (order == Order::big ? " big" : " little"));
            Runs runs = latin1AndUtf8Runs(order);
            Bytes run = runs.latin1;
            run.pop_back();  // the extra byte is the next record's own
            // The snapshot is 74 filler bytes, the run, then a record of another type, so the run
            // starts at SQL position 75.
            Bytes snapshot = concat({Bytes(74, 0x5A), run, recordHeader(0x2002, 40, order),
                                     Bytes{0x44, 1, 2, 3, 4}});
            // Only bytes inside the filler change, so the range the query takes is the same for
            // both orders.
            if (order == Order::big) std::fill(snapshot.begin() + 1, snapshot.begin() + 5, 0xFF);
            std::string hexSnapshot = hexLiteral(snapshot);
            ASSERT_EQ(exec(stmt_, "DELETE FROM explain_statement"), SQL_SUCCESS);
            ASSERT_EQ(exec(stmt_, "INSERT INTO explain_statement VALUES(1, " + hexSnapshot + ")"),
                      SQL_SUCCESS);

            char expression[200];
            // The length asks for one byte past the run, the first byte of the next header, which
            // is the shape every run here has; the function leaves that byte out.
            std::snprintf(expression, sizeof expression, " %s(SUBSTR(SNAPSHOT,%d,%d),%d, %d,%d)",
                          function, 75, static_cast<int>(run.size()) + 1, 819, 1208,
                          static_cast<int>(markerOf(order)));
            std::string query =
                std::string("SELECT") + expression + " FROM explain_statement WHERE id = 1";
            ASSERT_EQ(exec(stmt_, query), SQL_SUCCESS) << query << ": " << lastError(stmt_);
            // The result is read through a locator, described and fetched in chunks like any large
            // object.
            ChunkedRead read = readLikeTheDriver(dbc_, stmt_);
            EXPECT_EQ(read.value, withoutLast(runs.utf8));
            // readLikeTheDriver bound a local locator variable; unbinding keeps the next round's
            // fetch from writing to it.
            ASSERT_EQ(SQLFreeStmt(stmt_, SQL_UNBIND), SQL_SUCCESS);
        }
    }
}

TEST_F(ConversionTest, WidenedRecordCarriesItsNewLengths) {
    for (Order order : {Order::little, Order::big}) {
        Bytes piece = concat({stringRecord(repeated(kEAcuteLatin1, 200), 1, order), Bytes{0x41}});
        std::optional<Bytes> out = convert("QLBLOB_CP_SMALL", piece, 819, 1208, markerOf(order));
        ASSERT_TRUE(out.has_value());
        ASSERT_EQ(out->size(), 22u + 1 + 2 + 400);  // the extra byte is left out
        // Length word 16 + 2 + 400 = 418 = 0x1A2; string length 400 = 0x190.
        Bytes word(out->begin() + 8, out->begin() + 12);
        Bytes tagAndLength(out->begin() + 22, out->begin() + 25);
        if (order == Order::big) {
            EXPECT_EQ(word, (Bytes{0x00, 0x00, 0x01, 0xA2}));
            EXPECT_EQ(tagAndLength, (Bytes{0x8B, 0x01, 0x90}));
        } else {
            EXPECT_EQ(word, (Bytes{0xA2, 0x01, 0x00, 0x00}));
            EXPECT_EQ(tagAndLength, (Bytes{0x8B, 0x90, 0x01}));
        }
        // The string begins with its first character converted.
        EXPECT_EQ(Bytes(out->begin() + 25, out->begin() + 27), kEAcuteUtf8);
    }
}

TEST_F(ConversionTest, UnconvertibleRecordsKeepTheirBytes) {
    const Bytes nihon = {0xE6, 0x97, 0xA5, 0xE6, 0x9C, 0xAC};  // not in code page 819
    const Bytes malformed = {'a', 0xFF, 0xFE};
    for (Order order : {Order::little, Order::big}) {
        SCOPED_TRACE(order == Order::big ? "big" : "little");
        Bytes piece = concat({
            stringRecord(bytesOf("abc"), 1, order),
            stringRecord(nihon, 1, order),
            stringRecord(malformed, 2, order),
            stringRecord(kGroesseUtf8, 1, order),
            stringRecord(repeated(kEAcuteUtf8, 300), 2, order),
            Bytes{0x41},
        });
        // Records that fail to convert keep their bytes and their place, and the walk goes on to
        // convert the two that can. The 600-byte UTF-8 record becomes 300 bytes and keeps its
        // 2-byte field.
        Bytes expected = concat({
            stringRecord(bytesOf("abc"), 1, order),
            stringRecord(nihon, 1, order),
            stringRecord(malformed, 2, order),
            stringRecord(kGroesseLatin1, 1, order),
            stringRecord(repeated(kEAcuteLatin1, 300), 2, order),  // shorter, never narrower
        });
        EXPECT_EQ(convert("QLBLOB_CP_LARGE", piece, 1208, 819, markerOf(order)), expected);
    }
}

// A record that is not a string record ends the run even when its first
// value's tag looks like a string's: it and everything after it stay as
// they are.
TEST_F(ConversionTest, WalkStopsAtTheFirstOtherRecord) {
    Order order = Order::big;
    Bytes lookalike = concat({recordHeader(0x2002, 21, order), Bytes{0x4B, 0x03, 'a', 0xE9, 'b'}});
    Bytes piece = concat({stringRecord(kCafeLatin1, 1, order), lookalike,
                          stringRecord(kCafeLatin1, 1, order), Bytes{0x41}});
    Bytes expected = concat({stringRecord(kCafeUtf8, 1, order), lookalike,
                             stringRecord(kCafeLatin1, 1, order)});
    // Only the first record is converted; the lookalike and the record after it stay as they were,
    // and the trailing byte is left out.
    EXPECT_EQ(convert("QLBLOB_CP_SMALL", piece, 819, 1208, -1), expected);
}

TEST_F(ConversionTest, DamagedRunComesBackUnchanged) {
    Order order = Order::little;
    Bytes good = stringRecord(kCafeLatin1, 1, order);
    Bytes header = recordHeader(0x2080, 0, order);
    struct Case {
        const char* what;
        Bytes piece;
    };
    // Each kind of damage leaves the whole run unchanged, even the good record before it: a length
    // of 200 with two bytes left, a 4-byte length field cut after two, a length of 0xFFFFFFFF, and
    // a 2-byte length of 5 with one byte left.
    const std::vector<Case> cases = {
        {"length past the end", concat({good, header, Bytes{0x4B, 200, 'x', 'y'}})},
        {"length field cut", concat({good, header, Bytes{0xCB, 0x10, 0x00}})},
        {"length field of 0xFFFFFFFF",
         concat({good, header, Bytes{0xCB, 0xFF, 0xFF, 0xFF, 0xFF, 0xE9, 0x41}})},
        {"2-byte length past the end", concat({header, Bytes{0x8B, 0x05, 0x00, 0xE9}})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(convert("QLBLOB_CP_SMALL", c.piece, 819, 1208, 0), withoutLast(c.piece)) << c.what;
    }
}

TEST_F(ConversionTest, ArgumentsThatAskForNoConversion) {
    Bytes piece = concat({stringRecord(kCafeLatin1, 1, Order::little), Bytes{0x41}});
    const Bytes run = withoutLast(piece);
    EXPECT_EQ(convert("QLBLOB_CP_SMALL", piece, 819, 819, 0), run) << "same code page";
    EXPECT_EQ(convert("QLBLOB_CP_SMALL", piece, 819, 1208, 5), run) << "unknown marker";
    EXPECT_EQ(convert("QLBLOB_CP_SMALL", piece, 819, 99999, 0), run) << "unknown code page";
    // An empty piece gives an empty result, and a piece holding only the trailing byte has no
    // records and gives nothing.
    EXPECT_EQ(convert("QLBLOB_CP_SMALL", Bytes{}, 819, 1208, 0), Bytes{}) << "empty piece";
    EXPECT_EQ(convert("QLBLOB_CP_SMALL", Bytes{0x41}, 819, 1208, 0), Bytes{}) << "no records";
    // The marker's unsigned spelling means a big-endian writer as well.
    Bytes big = concat({stringRecord(kCafeLatin1, 2, Order::big), Bytes{0x41}});
    EXPECT_EQ(convert("QLBLOB_CP_SMALL", big, 819, 1208, 0xFFFFFFFFLL),
              stringRecord(kCafeUtf8, 2, Order::big));

    // A NULL piece gives a NULL result.
    ASSERT_EQ(exec(stmt_, "SELECT QLBLOB_CP_SMALL(NULL, 819, 1208, 0)"), SQL_SUCCESS);
    SQLINTEGER indicator = 0;
    std::uint8_t out[4];
    ASSERT_EQ(SQLBindCol(stmt_, 1, SQL_C_BINARY, out, sizeof out, &indicator), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(stmt_), SQL_SUCCESS);
    EXPECT_EQ(indicator, SQL_NULL_DATA);
    // A fifth argument makes the statement fail.
    EXPECT_EQ(exec(stmt_, "SELECT QLBLOB_CP_SMALL(X'00', 819, 1208, 0, 1)"), SQL_ERROR);
}

}  // namespace
