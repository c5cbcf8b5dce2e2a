// A SQLite database of snapshots in a temporary file, reached through the
// call-level interface the way the viewer reaches its database: a test
// stores snapshots, opens the viewer's statement on a row, and runs plan
// requests over it.
//
//   snap::PlanDatabase db;
//   db.store(1, builder.bytes());
//   QLMessage m = db.process(1);     // jdbc_QL_processBLOB over row 1
//   ...
//   snap::PlanDatabase::release(m);
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "entry/QLMessage.h"
#include "platform/cli/sqlcli.h"

namespace snap {

class PlanDatabase {
public:
    // Creates the table plans(id INTEGER, snapshot BLOB, text_snapshot TEXT)
    // and connects to it.
    PlanDatabase();
    ~PlanDatabase();
    PlanDatabase(const PlanDatabase&) = delete;
    PlanDatabase& operator=(const PlanDatabase&) = delete;

    // Whether the database and the connection could be set up.
    bool ok() const { return ok_; }
    // The last error of a direct SQLite call.
    const std::string& error() const { return error_; }

    // Runs SQL directly on the database; false on an error.
    bool exec(const std::string& sql);
    // Stores the snapshot under id in both snapshot columns (an empty one is
    // an empty value, not a null one); false on an error.
    bool store(int id, const std::vector<std::uint8_t>& snapshot);

    // Opens the viewer's statement on "SELECT <column> FROM plans WHERE id =
    // <id>" and fills a request for it (handles, texts, udfMemSz 1000). The
    // request's texts stay valid until the next call that opens a statement.
    QLMessage request(const std::string& column = "SNAPSHOT", int id = 1);
    // request() and the plan request over it; release the arrays with
    // release().
    QLMessage process(int id, const std::string& column = "SNAPSHOT");
    static void release(QLMessage& m);

    // The viewer's statement keeps a read open: writes close it first.
    void closeStatement();

    SQLHDBC connection() const { return dbc_; }
    SQLHSTMT statement() const { return stmt_; }
    std::string& query() { return query_; }

    // Texts a request carries; tests may change them before request().
    char user[16] = "ADMIN";
    char selectList[32] = "SNAPSHOT";
    char version[8] = "0";

private:
    bool ok_ = false;
    std::string path_;
    std::string error_;
    sqlite3* db_ = nullptr;
    SQLHENV env_ = 0;
    SQLHDBC dbc_ = 0;
    SQLHSTMT stmt_ = 0;
    std::string query_;
};

}  // namespace snap
