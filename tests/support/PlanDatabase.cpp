/*
 * Creates a temporary SQLite file with a plans table, stores snapshot bytes in it, and reads them
 * back through a call-level interface connection to the same file for jdbc_QL_processBLOB. Only
 * one statement handle, stmt_, is open at a time; exec, store and request each free the previous
 * one first. A message from request points into query_ and stmt_, so it stays valid only until the
 * next request or statement close.
 */
#include "support/PlanDatabase.h"

#include <unistd.h>

#include <cstdlib>

namespace snap {

PlanDatabase::PlanDatabase() {
    char name[] = "/tmp/qor_plans_XXXXXX";
    // mkstemp replaces the XXXXXX in name and creates the file, which is closed again because
    // SQLite opens it by path.
    const int fd = mkstemp(name);
    if (fd < 0) {
        error_ = "no temporary file";
        return;
    }
    close(fd);
    path_ = name;
    if (sqlite3_open(path_.c_str(), &db_) != SQLITE_OK) {
        error_ = "cannot open " + path_;
        return;
    }
    if (!exec("CREATE TABLE plans(id INTEGER, snapshot BLOB, text_snapshot TEXT)")) return;
    qorcliTestReset();
    // Short-circuits, so a failed allocation skips the connect and ok_ stays false.
    ok_ = SQLAllocEnv(&env_) == SQL_SUCCESS && SQLAllocConnect(env_, &dbc_) == SQL_SUCCESS &&
          SQLConnect(dbc_, reinterpret_cast<SQLCHAR*>(path_.data()), SQL_NTS, nullptr, 0,
                     nullptr, 0) == SQL_SUCCESS;
    if (!ok_) error_ = "cannot connect through the call-level interface";
}

PlanDatabase::~PlanDatabase() {
    qorcliTestReset();
    closeStatement();
    if (dbc_ != 0) {
        SQLDisconnect(dbc_);
        SQLFreeConnect(dbc_);
    }
    if (env_ != 0) SQLFreeEnv(env_);
    if (db_ != nullptr) sqlite3_close(db_);
    if (!path_.empty()) unlink(path_.c_str());
}

void PlanDatabase::closeStatement() {
    if (stmt_ != 0) SQLFreeStmt(stmt_, SQL_DROP);
    stmt_ = 0;
}

bool PlanDatabase::exec(const std::string& sql) {
    closeStatement();
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
    error_ = message != nullptr ? message : "SQL error";
    sqlite3_free(message);
    return false;
}

bool PlanDatabase::store(int id, const std::vector<std::uint8_t>& snapshot) {
    closeStatement();
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, "INSERT INTO plans VALUES(?, ?, ?)", -1, &s, nullptr) !=
        SQLITE_OK) {
        error_ = sqlite3_errmsg(db_);
        return false;
    }
    sqlite3_bind_int(s, 1, id);
    // The same bytes go into both the snapshot and the text_snapshot column.
    for (int column : {2, 3}) {
        // An empty snapshot is stored as a zero-length blob, not as NULL.
        if (snapshot.empty()) {
            sqlite3_bind_zeroblob(s, column, 0);
        } else {
            sqlite3_bind_blob(s, column, snapshot.data(), static_cast<int>(snapshot.size()),
                              SQLITE_TRANSIENT);
        }
    }
    const bool done = sqlite3_step(s) == SQLITE_DONE;
    if (!done) error_ = sqlite3_errmsg(db_);
    sqlite3_finalize(s);
    return done;
}

QLMessage PlanDatabase::request(const std::string& column, int id) {
    // column is pasted into the SQL as given, and id as its decimal text.
    query_ = "SELECT " + column + " FROM plans WHERE id = " + std::to_string(id);
    closeStatement();
    QLMessage m;
    // On failure error_ is set, but the message is still filled and returned with whatever stmt_
    // holds.
    if (SQLAllocStmt(dbc_, &stmt_) != SQL_SUCCESS ||
        SQLExecDirect(stmt_, reinterpret_cast<SQLCHAR*>(query_.data()), SQL_NTS) != SQL_SUCCESS)
        error_ = "cannot open the statement: " + query_;
    m.userid = user;
    m.stmtText = query_.data();
    m.selectList = selectList;
    m.version2 = version;
    m.stmtHandle = stmt_;
    m.jdbcHandle = dbc_;
    m.udfMemSz = 1000;
    return m;
}

QLMessage PlanDatabase::process(int id, const std::string& column) {
    QLMessage m = request(column, id);
    jdbc_QL_processBLOB(m);
    return m;
}

void PlanDatabase::release(QLMessage& m) {
    delete[] m.pGlobalInfo;
    delete[] m.pFlatNodes;
    // Nulling both pointers makes a second release delete nothing.
    m.pGlobalInfo = m.pFlatNodes = nullptr;
}

}  // namespace snap
