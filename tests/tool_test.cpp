// The qorexplain command-line tool, run as a program: its three output
// formats on the sample plans, the raw arrays against a direct call of the
// driver, its exit codes and messages, and the settings commands through
// the profile file. Also checks that samples/ is what the generator writes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "PlanDecoder.h"
#include "entry/QLMessage.h"
#include "support/PlanSnapshots.h"
#include "support/SnapshotBuilder.h"
#include "platform/cli/sqlcli.h"
#include "settings/jdbcAEProfile.h"
#include "support/OperatorSnapshots.h"
#include "support/SnapshotBuilder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The sample names; sample() turns each into samples/<name>.snap, most tests loop over all of
// them, and SamplesAreWhatTheGeneratorWrites compares every one with the generator's output, so a
// name added here goes through every loop.
const char* const kSamples[] = {"three-table-join", "shared-temp", "fetch-inline", "big-endian",
                                "older-version"};

// Reads the whole file through istreambuf_iterator, which skips no whitespace, so every byte comes
// back; a file that cannot be opened gives an empty vector instead of an error, which is why
// callers check for emptiness or compare against expected bytes.
Bytes readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The same bytes as a std::string; embedded NUL bytes are kept because the string is built from
// the iterator range, not from a C string.
std::string readBytesText(const fs::path& path) {
    const Bytes bytes = readBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Truncates or creates the file; operator<< on a std::string writes its full size, so NUL bytes
// inside the text, as in the settings test's binary value, reach the file.
void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Trailing newlines are dropped first, so "done\nrc 0\n" gives "rc 0"; text without a newline
// comes back whole, and empty output gives an empty string, which is what the error cases expect
// with an empty last line.
std::string lastLine(const std::string& text) {
    std::string t = text;
    while (!t.empty() && t.back() == '\n') t.pop_back();
    const std::size_t nl = t.rfind('\n');
    return nl == std::string::npos ? t : t.substr(nl + 1);
}

// What run reports: status stays -1 when fork or waitpid fails, else it is the exit code, or 128
// plus the signal number when the child was killed, as a shell reports it.
struct Outcome {
    // -1 cannot come from an exit code, so it marks a run that never finished.
    int status = -1;
    std::string out;
    std::string err;
};

// A temporary directory that is the instance directory of the tool and of
// this process, with the code page fixed so that no conversion of the
// snapshot strings depends on the machine's locale.
class ToolTest : public testing::Test {
protected:
    // mkdtemp replaces the XXXXXX in the buffer in place, so dir_ gets a fresh directory per test;
    // the environment is set with overwrite on, in this process, so every child started by run and
    // the profile read by storedValue see the same instance directory.
    void SetUp() override {
        char name[] = "/tmp/qor_tool_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = name;
        // Only the variable is set here; the instance directory itself is made by the tool or by a
        // test that needs it beforehand.
        setenv("QOR_INSTANCE_PATH", (dir_ / "instance").c_str(), 1);
        setenv("QOR_CODEPAGE", "1208", 1);
    }
    // Removes the whole temporary directory; the error code is swallowed so a failed removal does
    // not fail a test that already passed.
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // QOR_SAMPLES_DIR is a build-time macro; the file name is the sample name with ".snap"
    // appended.
    static fs::path sample(const std::string& name) { return fs::path(QOR_SAMPLES_DIR) / (name + ".snap"); }

    // Runs the tool with args; its standard output and error are kept.
    Outcome tool(const std::vector<std::string>& args) {
        // argv[0] is the tool's full path from the QOR_TOOL macro, because run uses execv, which
        // does not search PATH.
        std::vector<std::string> all = {QOR_TOOL};
        all.insert(all.end(), args.begin(), args.end());
        return run(all);
    }

    // Forks; the child points its standard output and error at two files in dir_ and execs, and
    // the parent waits and then reads those files. Files instead of pipes mean a child that writes
    // a lot never blocks while the parent is waiting. Every call truncates the same two files, so
    // an Outcome must be taken before the next run.
    Outcome run(const std::vector<std::string>& args) {
        const fs::path out = dir_ / "stdout", err = dir_ / "stderr";
        const pid_t pid = fork();
        if (pid == 0) {
            // Mode 0600; O_TRUNC clears what the previous run left.
            const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // Exit code 126 marks a failed redirection and 127 a failed exec, so such a run
            // surfaces as a wrong status in the test; _exit skips the atexit handlers and stdio
            // buffers the child copied from the test process.
            if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(126);
            std::vector<char*> argv;
            // execv takes char* const[], hence the const_cast; the strings live in args, which
            // outlives the call, and a successful exec never returns.
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            // execv needs the argument list to end with a null pointer.
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        Outcome r;
        int status = 0;
        // On fork or wait failure the Outcome keeps status -1 and empty output.
        if (pid < 0 || waitpid(pid, &status, 0) != pid) return r;
        // For example, a child killed by signal 11 reports 139.
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        const Bytes o = readBytes(out), e = readBytes(err);
        r.out.assign(o.begin(), o.end());
        r.err.assign(e.begin(), e.end());
        return r;
    }

    // A database file with table PLANS(ID, SNAPSHOT) holding snapshot as row 1.
    fs::path database(const Bytes& snapshot) {
        const fs::path path = dir_ / "plans.sqlite";
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE PLANS(ID INTEGER, SNAPSHOT BLOB)", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, "INSERT INTO PLANS VALUES(1, ?)", -1, &s, nullptr), SQLITE_OK);
        // SQLITE_TRANSIENT makes SQLite copy the blob before the bind returns, so the vector's
        // lifetime does not matter; the size is cast to int as the API requires.
        sqlite3_bind_blob(s, 1, snapshot.data(), static_cast<int>(snapshot.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
        sqlite3_finalize(s);
        // The handles are released here; the file stays for the tool to open.
        sqlite3_close(db);
        return path;
    }

    // The arrays a direct call of the driver returns for row 1 of the
    // database, as the viewer makes it: statement open on the row's query.
    static std::pair<Bytes, Bytes> driverArrays(const fs::path& db, std::int32_t& rc) {
        // Goes through the handle API declared in sqlcli.h in order: environment, connection to
        // the database file, statement executing the query. It then fills a QLMessage naming that
        // statement and connection and calls jdbc_QL_processBLOB, which gives back the two arrays
        // and rc. The arrays are copied out and freed here with delete[], and the handles are
        // freed in the reverse order of allocation.
        SQLHENV env = 0;
        SQLHDBC dbc = 0;
        SQLHSTMT stmt = 0;
        // Kept in named strings because the API takes non-const SQLCHAR pointers, which data() of
        // a non-const string provides.
        std::string path = db.string();
        std::string query = "SELECT SNAPSHOT FROM PLANS WHERE ID = 1";
        EXPECT_EQ(SQLAllocEnv(&env), SQL_SUCCESS);
        EXPECT_EQ(SQLAllocConnect(env, &dbc), SQL_SUCCESS);
        EXPECT_EQ(SQLConnect(dbc, reinterpret_cast<SQLCHAR*>(path.data()), SQL_NTS, nullptr, 0, nullptr, 0),
                  SQL_SUCCESS);
        EXPECT_EQ(SQLAllocStmt(dbc, &stmt), SQL_SUCCESS);
        EXPECT_EQ(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(query.data()), SQL_NTS), SQL_SUCCESS);
        // Writable char arrays because the QLMessage fields are plain char pointers; they live
        // until this function returns, past the call that reads them.
        char user[] = "ADMIN", select[] = "SNAPSHOT", version[] = "0";
        QLMessage m;
        m.userid = user;
        m.stmtText = query.data();
        m.selectList = select;
        m.version2 = version;
        m.stmtHandle = stmt;
        m.jdbcHandle = dbc;
        // The udfMemSz value is passed as given to the call below.
        m.udfMemSz = 1000;
        jdbc_QL_processBLOB(m);
        // rc is an out-parameter so callers can check it apart from the arrays.
        rc = m.rc;
        std::pair<Bytes, Bytes> arrays;
        // A null pointer leaves its vector empty; callers assert both arrays are non-empty.
        if (m.pGlobalInfo != nullptr) arrays.first.assign(m.pGlobalInfo, m.pGlobalInfo + m.globalInfoLength);
        if (m.pFlatNodes != nullptr) arrays.second.assign(m.pFlatNodes, m.pFlatNodes + m.flatNodesLength);
        // The arrays are released with delete[] once copied.
        delete[] m.pGlobalInfo;
        delete[] m.pFlatNodes;
        SQLFreeStmt(stmt, SQL_DROP);
        SQLDisconnect(dbc);
        SQLFreeConnect(dbc);
        SQLFreeEnv(env);
        return arrays;
    }

    // The arrays of a sample, by the tool's raw command, decoded.
    qorplan::Plan decodedSample(const std::string& name) {
        // Runs the tool's raw command with fixed file names, overwritten each time, reads the two
        // arrays back and decodes them with qorplan::decodePlan; the resulting Plan is the
        // reference the format tests compare the show output against.
        const fs::path g = dir_ / "g.bin", n = dir_ / "n.bin";
        const Outcome r = tool({"raw", sample(name).string(), "--global", g.string(), "--nodes", n.string()});
        EXPECT_EQ(r.status, 0) << r.err;
        const Bytes global = readBytes(g), nodes = readBytes(n);
        qorplan::Plan plan;
        // Both arrays go to the decoder with their sizes; on failure d.error says why and the plan
        // returned may be partial.
        const qorplan::DecodeResult d = qorplan::decodePlan(global.data(), global.size(), nodes.data(), nodes.size(), plan);
        EXPECT_TRUE(d.ok) << d.error;
        return plan;
    }

    fs::path dir_;
};

// ---- Samples ------------------------------------------------------------------------------

TEST_F(ToolTest, SamplesAreWhatTheGeneratorWrites) {
    // The generator is run into a fresh directory so its output cannot be mixed with the
    // checked-in samples.
    const fs::path out = dir_ / "samples";
    fs::create_directory(out);
    const Outcome r = run({QOR_MAKE_SAMPLES, out.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : kSamples) {
        const Bytes generated = readBytes(out / (std::string(name) + ".snap"));
        ASSERT_FALSE(generated.empty()) << name;
        // A byte-for-byte comparison: any change to the generator or to the snapshot builder shows
        // up here until samples/ is written again.
        EXPECT_EQ(generated, readBytes(sample(name))) << name << ": regenerate samples/ with make_samples";
    }
}

// ---- show: the three formats ------------------------------------------------------------

// The ids of the decoded nodes, each once, in array order.
std::vector<std::uint32_t> distinctIds(const qorplan::Plan& plan) {
    // A node reached from two parents can appear more than once in plan.nodes; the set keeps only
    // its first occurrence, so ids 1, 2, 4, 3, 4 give 1, 2, 4, 3.
    std::vector<std::uint32_t> ids;
    std::set<std::uint32_t> seen;
    for (const qorplan::Node& n : plan.nodes) {
        // insert(...).second is true only the first time an id is met.
        if (seen.insert(n.id).second) ids.push_back(n.id);
    }
    return ids;
}

// Runs show with and without --details on each sample and requires that every node id has exactly
// one full line, however often it is reached.
TEST_F(ToolTest, TreeShowsEveryNodeInFullOnce) {
    for (const char* name : kSamples) {
        SCOPED_TRACE(name);
        const qorplan::Plan plan = decodedSample(name);
        ASSERT_FALSE(plan.nodes.empty());
        for (bool details : {false, true}) {
            std::vector<std::string> args = {"show", sample(name).string()};
            if (details) args.push_back("--details");
            const Outcome r = tool(args);
            ASSERT_EQ(r.status, 0) << r.err;
            // The tree starts after the header's blank line with the root, node 1, a RETURN
            // operator.
            EXPECT_NE(r.out.find("\n\n1 RETURN  (rows "), std::string::npos) << r.out;
            for (std::uint32_t id : distinctIds(plan)) {
                // One full line per node; a node reached again says so.
                const std::regex full("(^|\\n)[|` -]*" + std::to_string(id) + " [^\\n]*\\n");
                const std::regex again("(^|\\n)[|` -]*" + std::to_string(id) + " [^\\n]*\\(shown above\\)\\n");
                const auto all = std::distance(std::sregex_iterator(r.out.begin(), r.out.end(), full),
                                               std::sregex_iterator());
                const auto repeated = std::distance(std::sregex_iterator(r.out.begin(), r.out.end(), again),
                                                    std::sregex_iterator());
                EXPECT_EQ(all - repeated, 1) << "node " << id << "\n" << r.out;
            }
        }
    }
}

// Checks exact lines in the shared-temp sample and the detail lines of a fetch sample.
TEST_F(ToolTest, TreeMarksTheSharedTemporaryTableAndShowsDetails) {
    const Outcome r = tool({"show", "--details", sample("shared-temp").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("`- 4 TEMP  (rows 8, cost 2.59K, self 10 = 0.4%)\n"), std::string::npos) << r.out;
    // The second reader of the temporary table gets a short line pointing back, not the subtree
    // again.
    EXPECT_NE(r.out.find("`- 4 TEMP  (shown above)\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("predicate 1: Q4.TOTAL > 1000  (selectivity 0.5)"), std::string::npos) << r.out;

    const Outcome keys = tool({"show", "--details", sample("fetch-inline").string()});
    ASSERT_EQ(keys.status, 0) << keys.err;
    EXPECT_NE(keys.out.find("start key: Q1.CUSTOMER_ID = 42"), std::string::npos) << keys.out;
    EXPECT_NE(keys.out.find("indexes: SHOP.ORDERS_PK, SHOP.ORDERS_CUSTOMER_IX"), std::string::npos) << keys.out;
}

// Each case lists whole lines that must appear in the plain tree output of that sample.
TEST_F(ToolTest, HeaderSaysWhatThePlanIsAndWhereTheCostIs) {
    struct Case {
        const char* sample;
        std::vector<std::string> lines;  // each on a line of its own
    };
    const Case cases[] = {
        {"three-table-join",
         {"plan        " + sample("three-table-join").string(),
          "statement   SELECT C.NAME, O.AMOUNT, P.TITLE FROM SHOP.CUSTOMERS C, SHOP.ORDERS O, SHOP.PRODUCTS P "
          "WHERE C.REGION = 'EU' AND O.CUSTOMER_ID = C.ID AND O.PRODUCT_ID = P.ID ORDER BY C.NAME",
          "total cost  412.5",
          "contents    8 operators, 3 tables, 2 indexes, 0 table functions; 2 table spaces, 0 functions, "
          "1 buffer pool",
          "snapshot    version 09.07.0, little-endian",
          "settings    machine class LINUX64BIT, query degree 1, database heap 1.2K, communication speed 100",
          "estimates   rows and costs are the optimizer's estimates; an operator's cost includes its inputs, its "
          "self cost is its own part",
          // Two thirds of the plan's cost are the nested-loop join's own.
          "      |- 4 NLJOIN  (rows 1.2K, cost 330.5, self 280.8 = 68%)",
          "      |  |- 5 TBSCAN  (rows 40, cost 42.5, self 42.5 = 10%)",
          "      |  |  `- 6 table SHOP.CUSTOMERS  (rows 2K)"}},
        {"big-endian", {"snapshot    version 09.07.0, big-endian", "total cost  412.5"}},
        {"older-version",
         {"snapshot    version 08.01.0, little-endian", "total cost  95.5",
          "settings    machine class AIX64, query degree 1, database heap 1.2K, communication speed 100"}},
        // The union pays for the temporary result once: its self cost is not
        // its cost less both inputs' costs (2649 - 2600 - 2595).
        {"shared-temp",
         {"total cost  2.65K", "`- 2 UNION  (rows 12, cost 2.65K, self 44 = 1.7%)",
          "   `- 8 FILTER  (rows 4, cost 2.6K, self 5 = 0.2%)"}},
        {"fetch-inline",
         {"statement   SELECT AMOUNT FROM SHOP.ORDERS WHERE CUSTOMER_ID = 42",
          "`- 5 FETCH  (rows 30, cost 7.25, self 3.75 = 50%)"}},
    };
    // SCOPED_TRACE adds the sample name to every failure in the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sample);
        const Outcome r = tool({"show", sample(c.sample).string()});
        ASSERT_EQ(r.status, 0) << r.err;
        for (const std::string& line : c.lines) {
            // Prefixing "\n" lets the first line of output match too; each expected line must be a
            // complete line, not part of a longer one.
            EXPECT_NE(("\n" + r.out).find("\n" + line + "\n"), std::string::npos) << line << "\n" << r.out;
        }
    }
    // From a database the tool reads the snapshot's beginning for the header.
    const fs::path db = database(readBytes(sample("big-endian")));
    const Outcome r = tool({"show", "--db", db.string(), "--query", "SELECT SNAPSHOT FROM PLANS WHERE ID = 1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\nsnapshot    version 09.07.0, big-endian\n"), std::string::npos) << r.out;
    // rfind with position 0 is a starts-with test: the plan line names the database and the query
    // instead of a file.
    EXPECT_EQ(r.out.rfind("plan        database " + db.string() + ", query SELECT SNAPSHOT FROM PLANS", 0), 0u)
        << r.out;
}

// Builds a two-operator snapshot whose scan has an infinite row count and a NaN cost, then checks
// how the tree and the JSON show them.
TEST_F(ToolTest, EstimatesThatAreNoNumbersShowAsSuch) {
    snap::SnapshotBuilder b;
    snap::plan::statementObjects(b);
    snap::plan::Properties damaged;
    damaged.cardinality = std::numeric_limits<float>::infinity();
    damaged.totalCost = std::numeric_limits<float>::quiet_NaN();
    // Designated initializers set only the named fields; every other field keeps its default from
    // the builder's types.
    snap::plan::returnOp(b, {.properties = {.cardinality = 10, .totalCost = 50}});
    snap::plan::tableScan(b, {.properties = damaged});
    const fs::path file = dir_ / "damaged.snap";
    const Bytes bytes = b.bytes();
    writeBytes(file, std::string(bytes.begin(), bytes.end()));

    const Outcome tree = tool({"show", file.string()});
    ASSERT_EQ(tree.status, 0) << tree.err;
    // The expected root line has self cost 50 = 100%, so the input whose cost is not a number is
    // subtracted as nothing.
    EXPECT_NE(tree.out.find("\n1 RETURN  (rows 10, cost 50, self 50 = 100%)\n"), std::string::npos) << tree.out;
    // The damaged operator's line shows inf and NaN and leaves out the self cost and share.
    EXPECT_NE(tree.out.find("`- 2 TBSCAN  (rows inf, cost NaN)\n"), std::string::npos) << tree.out;

    const Outcome json = tool({"show", "--format", "json", file.string()});
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json doc = nlohmann::json::parse(json.out);
    // Index 1 is the scan, second in array order after the RETURN.
    const nlohmann::json& scan = doc["nodes"][1];
    EXPECT_EQ(scan["name"], "TBSCAN");
    // JSON has no literal for NaN or infinity, so the tool writes null for each figure that is not
    // a number.
    EXPECT_TRUE(scan["cost"].is_null());
    EXPECT_TRUE(scan["rows"].is_null());
    EXPECT_TRUE(scan["selfCost"].is_null());
    EXPECT_TRUE(scan["share"].is_null());
}

// The records format mirrors the decoded plan one entry per array element, repeats included,
// unlike the json format which lists each id once.
TEST_F(ToolTest, RecordsHoldEveryNodeRecordAndTheGlobalBlock) {
    for (const char* name : kSamples) {
        SCOPED_TRACE(name);
        const qorplan::Plan plan = decodedSample(name);
        const Outcome r = tool({"show", "--format", "records", sample(name).string()});
        ASSERT_EQ(r.status, 0) << r.err;
        nlohmann::json doc;
        ASSERT_NO_THROW(doc = nlohmann::json::parse(r.out)) << r.out;
        ASSERT_TRUE(doc["nodes"].is_array());
        // The count matches plan.nodes, duplicates included, so the records keep the array as
        // decoded.
        ASSERT_EQ(doc["nodes"].size(), plan.nodes.size());
        for (std::size_t i = 0; i < plan.nodes.size(); ++i) {
            const nlohmann::json& n = doc["nodes"][i];
            const qorplan::Node& expected = plan.nodes[i];
            EXPECT_EQ(n["id"], expected.id);
            EXPECT_EQ(n["name"], expected.name);
            EXPECT_EQ(n["children"].get<std::vector<std::uint32_t>>(), expected.children);
            // An operator record carries an "operator" object and a non-operator record none.
            EXPECT_EQ(n.contains("operator"), expected.op.has_value());
            if (expected.op) {
                // The decoded total cost is text; parseNumber turns it into the number the records
                // hold, and the dereference expects every sample's cost to parse.
                EXPECT_EQ(n["operator"]["cost"]["total"].get<double>(), *qorplan::parseNumber(expected.op->cost.total));
                EXPECT_EQ(n["operator"]["inputArguments"].size(), expected.op->inputArguments.size());
            }
            if (expected.table) {
                EXPECT_EQ(n["table"]["statistics"]["card"], expected.table->statistics.card);
            }
        }
        EXPECT_EQ(doc["global"]["machineClass"], plan.global.machineClass);
        EXPECT_EQ(doc["global"]["tablespaces"].size(), plan.global.tablespaces.size());
        // The first buffer pool of every sample is named DEFAULTBP.
        EXPECT_EQ(doc["global"]["bufferpools"][0]["name"], "DEFAULTBP");
    }
}

// Looks for an executable named dot in each PATH entry; empty entries are skipped, and an unset
// PATH gives false.
bool dotInstalled() {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "");
    for (std::string d; std::getline(dirs, d, ':');) {
        if (!d.empty() && access((fs::path(d) / "dot").c_str(), X_OK) == 0) return true;
    }
    return false;
}

// For each sample the DOT output must have a vertex per node and each edge once; where Graphviz is
// installed it must also render to SVG.
TEST_F(ToolTest, DotHasEveryNodeAndEdgeAndGraphvizAcceptsIt) {
    for (const char* name : kSamples) {
        SCOPED_TRACE(name);
        const qorplan::Plan plan = decodedSample(name);
        const Outcome r = tool({"show", "--format", "dot", sample(name).string()});
        ASSERT_EQ(r.status, 0) << r.err;
        std::set<std::pair<std::uint32_t, std::uint32_t>> edges;
        for (const qorplan::Node& n : plan.nodes) {
            // Vertex lines start with two spaces and n plus the id.
            EXPECT_NE(r.out.find("\n  n" + std::to_string(n.id) + " [shape="), std::string::npos) << n.id;
            // Edges run from child to parent; the set drops the duplicates a node listed twice in
            // plan.nodes would add.
            for (std::uint32_t c : n.children) edges.emplace(c, n.id);
        }
        for (const auto& [from, to] : edges) {
            EXPECT_NE(r.out.find("\n  n" + std::to_string(from) + " -> n" + std::to_string(to)), std::string::npos)
                << from << " -> " << to;
        }
        // Each edge once, though a node listed twice names its children twice.
        std::size_t arrows = 0;
        // Counts every " -> " in the whole output, so no label may contain that text; the count
        // must equal the distinct edges.
        for (std::size_t at = r.out.find(" -> "); at != std::string::npos; at = r.out.find(" -> ", at + 1)) ++arrows;
        EXPECT_EQ(arrows, edges.size());

        // continue instead of a skip, so the structure checks still run for every sample when
        // Graphviz is absent.
        if (!dotInstalled()) continue;
        const fs::path file = dir_ / "plan.dot", svg = dir_ / "plan.svg";
        writeBytes(file, r.out);
        // Run through /bin/sh so PATH finds dot; the paths are single-quoted, and dir_ from
        // mkdtemp has no quotes in it.
        const Outcome rendered = run({"/bin/sh", "-c", "dot -Tsvg '" + file.string() + "' -o '" + svg.string() + "'"});
        EXPECT_EQ(rendered.status, 0) << rendered.err;
        const Bytes image = readBytes(svg);
        EXPECT_NE(std::string(image.begin(), image.end()).find("<svg"), std::string::npos);
    }
    // The skip comes after the loop so the checks above still count and the report says rendering
    // was left out.
    if (!dotInstalled()) GTEST_SKIP() << "Graphviz (dot) is not installed: the DOT output was not rendered";
}

// With --details on the three-table join, each listed vertex must carry the fill colour of its
// share band.
TEST_F(ToolTest, DotColoursOperatorsByShareAndDrawsTheLegend) {
    const Outcome r = tool({"show", "--format", "dot", "--details", sample("three-table-join").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    struct Case {
        std::uint32_t id;
        const char* attributes;  // in the vertex's line
    };
    const Case cases[] = {
        {4, "fillcolor=\"#e31a1c\", fontcolor=white, penwidth=3"},  // 68%
        {5, "fillcolor=\"#feb24c\""},                                // 10%
        {12, "fillcolor=\"#fed976\""},                               // 8.5%
        {7, "fillcolor=\"#ffffff\""},                                // 0.9%
    };
    for (const Case& c : cases) {
        // The vertex line runs from the newline before "  n<id> [" to the next newline; at + 1
        // skips the leading newline.
        const std::size_t at = r.out.find("\n  n" + std::to_string(c.id) + " [");
        ASSERT_NE(at, std::string::npos) << c.id;
        const std::string line = r.out.substr(at + 1, r.out.find('\n', at + 1) - at - 1);
        EXPECT_NE(line.find(c.attributes), std::string::npos) << line;
    }
    // In the C++ literal "\\n" leaves the two characters backslash and n in the DOT text, which
    // Graphviz reads as a line break in the label.
    EXPECT_NE(r.out.find("label=\"NLJOIN  #4\\nrows 1.2K, cost 330.5\\nself 280.8 = 68%"), std::string::npos);
    EXPECT_NE(r.out.find("predicate 1: Q1.REGION = 'EU'  (selectivity 0.02)"), std::string::npos);
    EXPECT_NE(r.out.find("legend [shape=plaintext"), std::string::npos);
    // The legend is an HTML-like table whose top row is the darkest band, for 70% and more.
    EXPECT_NE(r.out.find("<td bgcolor=\"#800026\" width=\"24\"></td><td align=\"left\">70% and more</td>"),
              std::string::npos);
    // The header is the picture's title, left-aligned.
    EXPECT_NE(r.out.find("label=\"plan: " + sample("three-table-join").string() + "\\l"), std::string::npos);
    // rankdir=BT lays ranks out from bottom to top, so with edges from child to parent the inputs
    // sit below the operators that read them.
    EXPECT_NE(r.out.find("rankdir=BT"), std::string::npos);
}

// ---- JSON for scripts --------------------------------------------------------------------------

// The parents of each id, as the node records name children.
std::map<std::uint32_t, std::set<std::uint32_t>> parentsOf(const qorplan::Plan& plan) {
    // parents[n.id] alone creates an empty set, so the root is present with no parents and
    // parents.at(id) in the test finds every id.
    std::map<std::uint32_t, std::set<std::uint32_t>> parents;
    for (const qorplan::Node& n : plan.nodes) {
        parents[n.id];
        // In shared-temp this gives node 4 the parents {3, 8}.
        for (std::uint32_t c : n.children) parents[c].insert(n.id);
    }
    return parents;
}

// Runs the json format with and without --details on each sample and checks the document against
// the decoded plan.
TEST_F(ToolTest, JsonHasOneNamedObjectPerNodeWithAllParentsAndSelfCost) {
    for (const char* name : kSamples) {
        SCOPED_TRACE(name);
        const qorplan::Plan plan = decodedSample(name);
        const std::map<std::uint32_t, std::set<std::uint32_t>> parents = parentsOf(plan);
        for (bool details : {false, true}) {
            std::vector<std::string> args = {"show", "--format", "json", sample(name).string()};
            if (details) args.push_back("--details");
            const Outcome r = tool(args);
            ASSERT_EQ(r.status, 0) << r.err;
            const nlohmann::json doc = nlohmann::json::parse(r.out);
            EXPECT_EQ(doc["schema"], "qorexplain-plan/1");
            // The document names its single root, node 1.
            EXPECT_EQ(doc["roots"], nlohmann::json::array({1}));
            std::vector<std::uint32_t> ids;
            double shares = 0;
            for (const nlohmann::json& n : doc["nodes"]) {
                const std::uint32_t id = n["id"];
                ids.push_back(id);
                const std::string nodeName = n["name"];
                // Names come without the padding of fixed-width fields: none may be empty or end
                // in a space.
                EXPECT_FALSE(nodeName.empty() || nodeName.back() == ' ') << id;
                const std::vector<std::uint32_t> listed = n["parents"];
                // Compared as sets, so the order of the parents list does not matter here.
                EXPECT_EQ(std::set<std::uint32_t>(listed.begin(), listed.end()), parents.at(id)) << id;
                // The details object is present only when --details was given.
                EXPECT_EQ(n.contains("details"), details) << id;
                if (n["kind"] == "operator") {
                    EXPECT_GE(n["selfCost"].get<double>(), 0) << id;
                    EXPECT_LE(n["selfCost"].get<double>(), n["cost"].get<double>()) << id;
                    // Only operators have a self cost and share; other nodes such as tables are
                    // left out of the sum.
                    shares += n["share"].get<double>();
                }
            }
            // The JSON lists each id once, in first-seen array order, the same order distinctIds
            // gives.
            EXPECT_EQ(ids, distinctIds(plan));
            // The samples' estimates are consistent: the self costs add up.
            EXPECT_NEAR(shares, 100.0, 1e-6);
            // nodes[0] is the root; its operator's parsed total cost is the header's total.
            EXPECT_EQ(doc["header"]["totalCost"], *qorplan::parseNumber(plan.nodes[0].op->cost.total));
            EXPECT_EQ(doc["global"]["bufferpools"][0]["name"], "DEFAULTBP");
        }
    }
    // The temporary result read twice names both readers; names lose their padding.
    const nlohmann::json doc =
        nlohmann::json::parse(tool({"show", "--format", "json", "--details", sample("shared-temp").string()}).out);
    // Index 3 is the temporary table, the fourth distinct id; here the order of its parents is
    // checked exactly.
    const nlohmann::json& temp = doc["nodes"][3];
    EXPECT_EQ(temp["name"], "TEMP");
    EXPECT_EQ(temp["parents"], nlohmann::json::array({3, 8}));
    EXPECT_EQ(temp["selfCost"], 10.0);
    EXPECT_EQ(doc["nodes"][1]["selfCost"], 44.0);
    EXPECT_EQ(doc["nodes"][7]["details"]["arguments"]["residualPredicates"][0]["text"], "Q4.TOTAL > 1000");
    // The statement argument of the root holds the query, which starts with a WITH clause.
    EXPECT_EQ(doc["nodes"][0]["details"]["arguments"]["statement"].get<std::string>().rfind("WITH T AS", 0), 0u);
}

// Writes the json output of every sample, with and without details, to files and validates all of
// them in one run of the checker script against docs/plan.schema.json.
TEST_F(ToolTest, JsonOfEverySampleValidatesAgainstItsSchema) {
    // The checker exits with 0 when every file validates, 1 when one breaks the schema and 3 when
    // the jsonschema module is missing, as the asserts below read it.
    std::vector<std::string> command = {"/usr/bin/env", "python3",
                                        std::string(QOR_SOURCE_DIR) + "/scripts/check_json_schema.py",
                                        std::string(QOR_SOURCE_DIR) + "/docs/plan.schema.json"};
    for (const char* name : kSamples) {
        for (bool details : {false, true}) {
            std::vector<std::string> args = {"show", "--format", "json", sample(name).string()};
            if (details) args.push_back("--details");
            const Outcome r = tool(args);
            ASSERT_EQ(r.status, 0) << name << "\n" << r.err;
            const fs::path file = dir_ / (std::string(name) + (details ? "-details" : "") + ".json");
            writeBytes(file, r.out);
            command.push_back(file.string());
        }
    }
    const Outcome checked = run(command);
    // Status 3 stops the test with a setup hint instead of a schema failure.
    ASSERT_NE(checked.status, 3) << "python3-jsonschema is missing: scripts/setup.sh installs it";
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err;

    // The checker rejects a document that breaks the schema.
    nlohmann::json doc = nlohmann::json::parse(readBytesText(fs::path(command.back())));
    // A negative self cost and an unexpected argument key: the checker must report both, each with
    // its path in the document.
    doc["nodes"][1]["selfCost"] = -1;
    doc["nodes"][1]["details"]["arguments"]["a1"] = "raw";
    writeBytes(dir_ / "broken.json", doc.dump());
    // Reruns the checker with the same script and schema but only the broken file.
    const Outcome broken = run({command[0], command[1], command[2], command[3], (dir_ / "broken.json").string()});
    EXPECT_EQ(broken.status, 1) << broken.out << broken.err;
    EXPECT_NE(broken.out.find("nodes/1/selfCost"), std::string::npos) << broken.out;
    EXPECT_NE(broken.out.find("'a1' was unexpected"), std::string::npos) << broken.out;
}

// ---- Big plans ----------------------------------------------------------------------------------

// One line of the tree: its depth (levels of indentation) and what it shows.
struct TreeLine {
    // The drawing prefix is three characters per level, such as "|  " or "`- ".
    std::size_t level = 0;
    std::uint32_t id = 0;        // a node's line
    bool again = false;          // "(shown above)" or "(folded above)"
    std::size_t folded = 0;      // a summary's operators
    std::string percent;         // a summary's share ("0.4%", "<0.1%")
};

// The tree below the header.
std::vector<TreeLine> treeLines(const std::string& out) {
    std::vector<TreeLine> lines;
    const std::size_t begin = out.find("\n\n");
    // Output without a blank line has no tree, so the list is empty.
    if (begin == std::string::npos) return lines;
    std::istringstream in(out.substr(begin + 2));
    const std::regex node("^([|` -]*)([0-9]+) .*");
    // Matches both "operator" and "operators", and takes the share up to the next space.
    const std::regex summary("^([|` -]*)\\.\\.\\. ([0-9]+) operators?, ([^ ]+) of cost$");
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        TreeLine l;
        // The summary pattern is tried first because its prefix would also fit the node pattern's
        // drawing characters.
        if (std::regex_match(text, m, summary)) {
            l.level = m[1].length() / 3;
            l.folded = std::stoul(m[2]);
            l.percent = m[3];
        } else if (std::regex_match(text, m, node)) {
            l.level = m[1].length() / 3;
            l.id = static_cast<std::uint32_t>(std::stoul(m[2]));
            // A node line counts as a repeat if it says it was shown or folded above.
            l.again = text.find("(shown above)") != std::string::npos || text.find("(folded above)") != std::string::npos;
        } else {
            ADD_FAILURE() << "not a tree line: " << text;
            continue;
        }
        lines.push_back(l);
    }
    return lines;
}

// Builds a large plan with the snapshot builder, writes it to generated.snap and runs show
// --format json on it once; the parsed document, the nodes keyed by id, the operator count and the
// total cost are the reference the tests of this fixture check tree and DOT output against.
class GeneratedPlanTest : public ToolTest {
protected:
    void SetUp() override {
        ToolTest::SetUp();
        // Some 330 operators in twelve branches of seven of unequal cost.
        snap::SnapshotBuilder b;
        // Twelve copies of every operator kind with real estimates, enough to pass the ASSERT of
        // more than 300 operators below.
        snap::plan::allOperatorsPlan(b, {.copies = 12, .columns = 3, .valuesPerColumn = 2, .indexes = 2,
                                         .curvePoints = 1, .predicates = 1, .realEstimates = true});
        const Bytes bytes = b.bytes();
        file_ = dir_ / "generated.snap";
        writeBytes(file_, std::string(bytes.begin(), bytes.end()));
        const Outcome r = tool({"show", "--format", "json", file_.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        // parse throws on output that is not JSON, which fails SetUp.
        plan_ = nlohmann::json::parse(r.out);
        // Nodes are keyed by id; the json format lists each id once, so no entry is overwritten.
        for (const nlohmann::json& n : plan_["nodes"]) nodes_[n["id"].get<std::uint32_t>()] = n;
        operators_ = plan_["header"]["counts"]["operators"];
        total_ = plan_["header"]["totalCost"];
        ASSERT_GT(operators_, 300u);
    }

    // at() throws for an id the JSON does not have, so a tree line with an unknown id fails the
    // test.
    bool isOperator(std::uint32_t id) const { return nodes_.at(id)["kind"] == "operator"; }

    // The distinct operators shown in full, and the operators in summaries.
    std::pair<std::size_t, std::size_t> shownAndFolded(const std::vector<TreeLine>& lines) const {
        std::set<std::uint32_t> shown;
        std::size_t folded = 0;
        for (const TreeLine& l : lines) {
            if (l.folded > 0) folded += l.folded;
            if (l.id != 0 && !l.again && isOperator(l.id)) shown.insert(l.id);
        }
        return {shown.size(), folded};
    }

    // The node itself and every node below it.
    std::set<std::uint32_t> below(std::uint32_t id) const {
        std::set<std::uint32_t> out;
        std::vector<std::uint32_t> stack = {id};
        while (!stack.empty()) {
            const std::uint32_t n = stack.back();
            stack.pop_back();
            if (!out.insert(n).second) continue;
            for (std::uint32_t c : nodes_.at(n)["children"]) stack.push_back(c);
        }
        return out;
    }

    // A path "1 RETURN > 2 UNION > ..." runs from a root along children.
    void expectPath(const std::string& path, std::uint32_t to) const {
        std::vector<std::uint32_t> ids;
        // The trailing space after the digits keeps numbers inside names from being taken as
        // steps.
        const std::regex step("(^| > )([0-9]+) ");
        for (auto it = std::sregex_iterator(path.begin(), path.end(), step); it != std::sregex_iterator(); ++it) {
            ids.push_back(static_cast<std::uint32_t>(std::stoul((*it)[2])));
        }
        ASSERT_FALSE(ids.empty()) << path;
        EXPECT_EQ(ids.front(), 1u) << path;
        EXPECT_EQ(ids.back(), to) << path;
        for (std::size_t k = 1; k < ids.size(); ++k) {
            const std::vector<std::uint32_t> children = nodes_.at(ids[k - 1])["children"];
            EXPECT_NE(std::find(children.begin(), children.end(), ids[k]), children.end()) << path;
        }
    }

    fs::path file_;
    nlohmann::json plan_;
    std::map<std::uint32_t, nlohmann::json> nodes_;
    std::size_t operators_ = 0;
    double total_ = 0;
};

// --fold 1% must fold more than half of the operators, and the shares shown must still add up to
// the whole plan.
TEST_F(GeneratedPlanTest, FoldKeepsTheCostlyInputsAndSummarisesTheRest) {
    const Outcome r = tool({"show", "--fold", "1%", file_.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // The header gets a view line naming the threshold.
    EXPECT_NE(r.out.find("\nview        inputs below 1% of the cost folded\n"), std::string::npos) << r.out;
    const std::vector<TreeLine> lines = treeLines(r.out);
    const auto [shown, folded] = shownAndFolded(lines);
    EXPECT_GT(folded, operators_ / 2);
    EXPECT_EQ(shown + folded, operators_);
    // Every operator shown costs at least 1% of the plan; the shares of the
    // summaries and of the operators shown make up the whole plan.
    double shares = 0, rounding = 0;
    std::set<std::uint32_t> counted;
    for (const TreeLine& l : lines) {
        if (l.folded > 0) {
            // "<0.1%" stands for a share between 0 and 0.1, counted as 0.05 with 0.05 of
            // tolerance.
            if (l.percent == "<0.1%") {
                shares += 0.05;
                rounding += 0.05;
            } else {
                // stod stops at the percent sign; the tolerance is half the last digit shown: 0.05
                // below 10 (0.4%), 0.5 from 10 up (12%).
                const double p = std::stod(l.percent);
                shares += p;
                rounding += p >= 10 ? 0.5 : 0.05;
            }
        } else if (!l.again && isOperator(l.id) && counted.insert(l.id).second) {
            const nlohmann::json& n = nodes_.at(l.id);
            if (l.id != 1) {
                // The cost checked is the operator's whole cost including inputs, as a percentage
                // of the plan's total.
                EXPECT_GE(n["cost"].get<double>() / total_ * 100, 1.0) << l.id;
            }
            shares += n["share"].get<double>();
        }
    }
    // The total may miss 100 by the sum of the summaries' rounding.
    EXPECT_NEAR(shares, 100.0, rounding + 1e-6);
}

// With --depth 3 every summary must sit below exactly three operators and every operator shown in
// full below fewer than three.
TEST_F(GeneratedPlanTest, DepthShowsThatManyLevelsOfOperators) {
    const Outcome r = tool({"show", "--depth", "3", file_.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<TreeLine> lines = treeLines(r.out);
    const auto [shown, folded] = shownAndFolded(lines);
    EXPECT_EQ(shown + folded, operators_);
    // Operators above each line, from the lines above it.
    std::vector<bool> operatorAt;  // per level of the current line's ancestors
    std::size_t summaries = 0;
    for (const TreeLine& l : lines) {
        operatorAt.resize(l.level);
        // For example, a line at level 2 whose ancestors are an operator and a table sees one
        // operator above it.
        const std::size_t above = static_cast<std::size_t>(std::count(operatorAt.begin(), operatorAt.end(), true));
        if (l.folded > 0) {
            ++summaries;
            // A summary is not pushed, since nothing is drawn below it.
            EXPECT_EQ(above, 3u);
            continue;
        }
        if (isOperator(l.id) && !l.again) {
            EXPECT_LT(above, 3u) << l.id;
        }
        // Pushed after the checks, so the line becomes an ancestor of the lines that follow at
        // deeper levels.
        operatorAt.push_back(isOperator(l.id));
    }
    EXPECT_GT(summaries, 0u);
}

// Starts the tree at the highest-numbered hash join and requires exactly that node and everything
// below it, and a view line with a valid path from the root to it.
TEST_F(GeneratedPlanTest, SubtreeShowsANodeAndEverythingBelowIt) {
    std::uint32_t join = 0;
    for (const auto& [id, n] : nodes_) {
        // With several copies the largest id is taken.
        if (n["name"] == "HSJOIN") join = std::max(join, id);  // the last copy's
    }
    ASSERT_NE(join, 0u);
    const Outcome r = tool({"show", "--subtree", std::to_string(join), file_.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<TreeLine> lines = treeLines(r.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].id, join);
    std::set<std::uint32_t> shown;
    for (const TreeLine& l : lines) shown.insert(l.id);
    EXPECT_EQ(shown, below(join));  // the temporary result read twice included
    // "\nview        from " is 18 characters, so the path starts 18 past the match and runs to the
    // end of that line.
    const std::size_t view = r.out.find("\nview        from ");
    ASSERT_NE(view, std::string::npos) << r.out;
    expectPath(r.out.substr(view + 18, r.out.find('\n', view + 1) - view - 18), join);
}

// --find matches case-insensitively; the test lowercases every name and expects the same set of
// ids, each listed with a valid path from the root.
TEST_F(GeneratedPlanTest, FindListsEveryMatchWithItsPath) {
    const Outcome r = tool({"show", "--find", "orders_3", file_.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    std::set<std::uint32_t> expected;
    for (const auto& [id, n] : nodes_) {
        std::string name = n["name"];
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name.find("orders_3") != std::string::npos) expected.insert(id);
    }
    ASSERT_GT(expected.size(), 2u);
    // The count line names the search text and the number of matches.
    EXPECT_NE(r.out.find("nodes whose name contains \"orders_3\": " + std::to_string(expected.size()) + "\n"),
              std::string::npos)
        << r.out;
    std::set<std::uint32_t> listed;
    // Each entry is an id line indented by two spaces and, below it, the path indented by five
    // after "at".
    const std::regex entry("\\n  ([0-9]+) [^\\n]*\\n     at ([^\\n]*)");
    for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), entry); it != std::sregex_iterator(); ++it) {
        const std::uint32_t id = static_cast<std::uint32_t>(std::stoul((*it)[1]));
        listed.insert(id);
        expectPath((*it)[2], id);
    }
    EXPECT_EQ(listed, expected);
}

// Reads the whole blob from the database, not a prefix of it: the version's string record lies far
// into this large snapshot.
TEST_F(GeneratedPlanTest, HeaderReadsTheWholeSnapshotFromADatabase) {
    // The version's string record lies far into the snapshot.
    const fs::path db = database(readBytes(file_));
    const Outcome r =
        tool({"show", "--depth", "1", "--db", db.string(), "--query", "SELECT SNAPSHOT FROM PLANS WHERE ID = 1"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The builder was made without a byte order, and the test expects the host's order in the
    // header.
    EXPECT_NE(r.out.find("\nsnapshot    version 09.07.0, " + std::string(snap::hostOrder() == snap::Order::Big ? "big" : "little") +
                         "-endian\n"),
              std::string::npos)
        << r.out;
}

// --top 5 must list the five operators with the highest self cost, in order, each with a valid
// path from the root.
TEST_F(GeneratedPlanTest, TopListsTheCostliestOperators) {
    const Outcome r = tool({"show", "--top", "5", file_.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::pair<double, std::uint32_t>> bySelf;
    std::size_t position = 0;
    std::map<std::uint32_t, std::size_t> order;
    // Position of each id in the JSON's node array, used to break ties.
    for (const nlohmann::json& n : plan_["nodes"]) order[n["id"].get<std::uint32_t>()] = position++;
    for (const auto& [id, n] : nodes_) {
        // The self cost is negated so an ascending sort puts the costliest first; equal costs fall
        // back to array position.
        if (isOperator(id)) bySelf.emplace_back(-n["selfCost"].get<double>(), static_cast<std::uint32_t>(order[id]));
    }
    std::sort(bySelf.begin(), bySelf.end());
    std::vector<std::uint32_t> expected;
    // Positions are mapped back to ids through the same array.
    for (std::size_t k = 0; k < 5; ++k) expected.push_back(plan_["nodes"][bySelf[k].second]["id"]);

    std::vector<std::uint32_t> listed;
    // Entries are numbered "1." to "5." with the path on the next line.
    const std::regex entry("\\n  [1-5]\\. ([0-9]+) [^\\n]*\\n     at ([^\\n]*)");
    for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), entry); it != std::sregex_iterator(); ++it) {
        listed.push_back(static_cast<std::uint32_t>(std::stoul((*it)[1])));
        expectPath((*it)[2], listed.back());
    }
    EXPECT_EQ(listed, expected) << r.out;
}

// The SVG size Graphviz gives the picture, in points.
std::pair<double, double> svgSize(const std::string& svg) {
    std::smatch m;
    if (!std::regex_search(svg, m, std::regex("<svg width=\"([0-9.]+)pt\" height=\"([0-9.]+)pt\""))) return {0, 0};
    return {std::stod(m[1]), std::stod(m[2])};
}

// Renders the DOT output with no options, with folding and with a mix of view options, and
// requires the picture to be at most four times as wide as high.
TEST_F(GeneratedPlanTest, PictureIsNoStripAndFoldedPartsAreVertices) {
    if (!dotInstalled()) GTEST_SKIP() << "Graphviz (dot) is not installed";
    const std::vector<std::vector<std::string>> variants = {
        {}, {"--fold", "1"}, {"--find", "orders_3", "--top", "3", "--depth", "4"}};
    for (const std::vector<std::string>& options : variants) {
        std::vector<std::string> args = {"show", "--format", "dot", file_.string()};
        args.insert(args.end(), options.begin(), options.end());
        const Outcome r = tool(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const fs::path dot = dir_ / "plan.dot", svg = dir_ / "plan.svg";
        writeBytes(dot, r.out);
        const Outcome rendered = run({"/bin/sh", "-c", "dot -Tsvg '" + dot.string() + "' -o '" + svg.string() + "'"});
        ASSERT_EQ(rendered.status, 0) << rendered.err;
        const auto [width, height] = svgSize(readBytesText(svg));
        ASSERT_GT(height, 0);
        // The number of options tells which variant failed.
        EXPECT_LE(width, 4 * height) << options.size();
        if (options.empty()) {
            // The unshaped plan is drawn from right to left.
            EXPECT_NE(r.out.find("rankdir=RL"), std::string::npos);
        } else {
            // Every shaping variant draws folded parts as dashed vertices f0, f1 and so on, each
            // with an edge into a shown vertex.
            EXPECT_NE(r.out.find("\n  f0 [shape=box, style=\"dashed,filled\""), std::string::npos);
            EXPECT_NE(r.out.find("\n  f0 -> n"), std::string::npos);
        }
        // Only the third variant has more than two options; its --top 3 marks the third costliest
        // operator.
        if (options.size() > 2) {
            EXPECT_NE(r.out.find("costliest #3"), std::string::npos);
            EXPECT_NE(r.out.find("color=\"#1f78b4\", penwidth=4"), std::string::npos);
        }
    }
}

// ---- raw -------------------------------------------------------------------------------------

TEST_F(ToolTest, RawWritesExactlyTheArraysOfADirectDriverCall) {
    for (const char* name : kSamples) {
        SCOPED_TRACE(name);
        const fs::path db = database(readBytes(sample(name)));
        // Starts at 1 so a call that never sets rc cannot pass as 0.
        std::int32_t rc = 1;
        const std::pair<Bytes, Bytes> direct = driverArrays(db, rc);
        ASSERT_EQ(rc, 0);
        ASSERT_FALSE(direct.first.empty());
        ASSERT_FALSE(direct.second.empty());

        const std::vector<std::vector<std::string>> sources = {
            {sample(name).string()},
            {"--db", db.string(), "--query", "SELECT SNAPSHOT FROM PLANS WHERE ID = 1"}};
        for (const std::vector<std::string>& source : sources) {
            const fs::path g = dir_ / "g.bin", n = dir_ / "n.bin";
            // The output files are removed first so files from the previous source cannot pass as
            // this run's.
            fs::remove(g);
            fs::remove(n);
            std::vector<std::string> args = {"raw"};
            args.insert(args.end(), source.begin(), source.end());
            args.insert(args.end(), {"--global", g.string(), "--nodes", n.string()});
            const Outcome r = tool(args);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(lastLine(r.out), "rc 0");
            EXPECT_EQ(readBytes(g), direct.first) << source[0];
            EXPECT_EQ(readBytes(n), direct.second) << source[0];
        }
        // The next sample's database() creates the table afresh in the same file name.
        fs::remove(db);
    }
}

// The same plan in both byte orders is expected to give identical arrays.
TEST_F(ToolTest, BothByteOrdersGiveTheSameArrays) {
    const fs::path g1 = dir_ / "g1", n1 = dir_ / "n1", g2 = dir_ / "g2", n2 = dir_ / "n2";
    ASSERT_EQ(tool({"raw", sample("three-table-join").string(), "--global", g1.string(), "--nodes", n1.string()}).status, 0);
    ASSERT_EQ(tool({"raw", sample("big-endian").string(), "--global", g2.string(), "--nodes", n2.string()}).status, 0);
    EXPECT_EQ(readBytes(g1), readBytes(g2));
    EXPECT_EQ(readBytes(n1), readBytes(n2));
}

// ---- Errors ----------------------------------------------------------------------------------

TEST_F(ToolTest, ErrorsGiveTheirExitCodeAndAMessage) {
    // Inputs for the error cases: a database with a valid row, a file that is no snapshot, a file
    // of 200 bytes that is no database and a database path that is never created.
    const fs::path db = database(readBytes(sample("three-table-join")));
    const fs::path garbage = dir_ / "garbage.snap";
    writeBytes(garbage, "this is not an explain snapshot");
    const fs::path notDb = dir_ / "not.sqlite";
    writeBytes(notDb, std::string(200, 'x'));
    const fs::path missingDb = dir_ / "missing.sqlite";
    // No case may leave these two output files behind; each is checked after every case.
    const std::string g = (dir_ / "g.bin").string(), n = (dir_ / "n.bin").string();
    const std::string q = "SELECT SNAPSHOT FROM PLANS WHERE ID = 1";

    // Exit status 2 goes with wrong use and unreadable input, 1 with a request that ran but found
    // no usable plan.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        const char* message;   // in standard error
        // An empty string requires output whose last line is empty, such as no output at all.
        const char* lastLine;  // of standard output; null: not checked
    };
    const Case cases[] = {
        {"missing snapshot file", {"show", (dir_ / "none.snap").string()}, 2,
         "cannot read snapshot file", nullptr},
        {"directory as snapshot file", {"raw", dir_.string(), "--global", g, "--nodes", n}, 2,
         "not a regular file", ""},
        {"missing database", {"show", "--db", missingDb.string(), "--query", q}, 2,
         "cannot open database", nullptr},
        {"not a database", {"show", "--db", notDb.string(), "--query", q}, 2, "file is not a database", nullptr},
        {"unknown table", {"show", "--db", db.string(), "--query", "SELECT SNAPSHOT FROM NONE"}, 2,
         "no such table", nullptr},
        {"query that changes the database", {"show", "--db", db.string(), "--query", "DELETE FROM PLANS"}, 2,
         "must be a SELECT statement", nullptr},
        {"query that selects no row",
         {"raw", "--db", db.string(), "--query", "SELECT SNAPSHOT FROM PLANS WHERE ID = 2", "--global", g, "--nodes", n},
         1, "the query selects no row", "rc 100"},
        {"null snapshot", {"show", "--db", db.string(), "--query", "SELECT NULL AS SNAPSHOT FROM PLANS"}, 1,
         "the selected snapshot is null", nullptr},
        {"snapshot that fails to decode", {"raw", garbage.string(), "--global", g, "--nodes", n}, 1,
         "the snapshot could not be decoded (rc -1)", "rc -1"},
        {"snapshot that fails to decode, shown", {"show", garbage.string()}, 1, "(rc -1)", ""},
        {"no snapshot given", {"show"}, 2, "give a snapshot FILE, or --db and --query", ""},
        {"file and database", {"show", garbage.string(), "--db", db.string(), "--query", q}, 2, "excludes", ""},
        {"database without query", {"show", "--db", db.string()}, 2, "requires --query", ""},
        {"unknown format", {"show", "--format", "xml", garbage.string()}, 2, "xml not in", ""},
        {"raw without output files", {"raw", garbage.string()}, 2, "--global is required", ""},
        {"one file for both arrays", {"raw", garbage.string(), "--global", g, "--nodes", g}, 2,
         "two different files", ""},
        {"unknown command", {"frobnicate"}, 2, "A subcommand is required", ""},
        {"details with the records", {"show", "--format", "records", "--details", garbage.string()}, 2,
         "--details does not apply to --format records", ""},
        {"shaping the records", {"show", "--format", "records", "--fold", "1", garbage.string()}, 2,
         "do not apply to --format records", ""},
        {"shaping the JSON", {"show", "--format", "json", "--depth", "2", garbage.string()}, 2,
         "shape the tree and the picture", ""},
        {"unknown start node", {"show", "--subtree", "999", sample("three-table-join").string()}, 2,
         "--subtree 999: the plan has no node 999", ""},
        {"fold above 100%", {"show", "--fold", "150", garbage.string()}, 2,
         "--fold: '150' is not a percentage from 0 to 100", ""},
        {"depth 0", {"show", "--depth", "0", garbage.string()}, 2, "--depth: '0' is not a whole number of at least 1",
         ""},
        {"top that is no number", {"show", "--top", "many", garbage.string()}, 2,
         "--top: 'many' is not a whole number of at least 1", ""},
    };
    // Each case runs the tool once and checks its exit status, the message on standard error and,
    // where given, the last line of standard output.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome r = tool(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        if (c.lastLine != nullptr) {
            // A non-empty value, such as "rc -1", means raw still printed its return code before
            // failing.
            EXPECT_EQ(lastLine(r.out), c.lastLine);
        }
        // A failed request leaves no array files behind.
        EXPECT_FALSE(fs::exists(g));
        EXPECT_FALSE(fs::exists(n));
    }
    // Nothing was created or changed.
    EXPECT_FALSE(fs::exists(missingDb));
    std::int32_t rc = 1;
    // The row is read back through the driver: a DELETE that ran would leave no row and a nonzero
    // rc.
    driverArrays(db, rc);
    EXPECT_EQ(rc, 0) << "the row is still there";
}

// Each command and subcommand with --help exits 0 and prints a usage line naming the full command,
// such as "qorexplain settings put".
TEST_F(ToolTest, EveryCommandHasHelp) {
    const std::vector<std::vector<std::string>> commands = {
        {}, {"show"}, {"raw"}, {"settings"}, {"settings", "list"}, {"settings", "get"},
        {"settings", "put"}, {"settings", "delete"}};
    for (const std::vector<std::string>& command : commands) {
        std::string name = "qorexplain";
        // Builds the name the usage line is expected to show.
        for (const std::string& part : command) name += " " + part;
        SCOPED_TRACE(name);
        std::vector<std::string> args = command;
        args.push_back("--help");
        const Outcome r = tool(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("Usage: " + name + " [OPTIONS]"), std::string::npos) << r.out;
    }
}

TEST_F(ToolTest, AloneItPrintsItsHelpAndItKnowsItsVersion) {
    // With no arguments at all the tool prints its top-level help and succeeds.
    const Outcome alone = tool({});
    EXPECT_EQ(alone.status, 0) << alone.err;
    EXPECT_NE(alone.out.find("Usage: qorexplain [OPTIONS] SUBCOMMAND"), std::string::npos) << alone.out;
    EXPECT_NE(alone.out.find("Exit status: 0 success"), std::string::npos) << alone.out;

    const Outcome version = tool({"--version"});
    EXPECT_EQ(version.status, 0) << version.err;
    // The version line must match the build's QOR_VERSION exactly, with one newline.
    EXPECT_EQ(version.out, std::string("qorexplain ") + QOR_VERSION + "\n");

    // Every option of show is explained, and so are the numbers.
    const Outcome help = tool({"show", "--help"});
    // Each option of show and the explanation of estimates and number suffixes must appear
    // somewhere in its help.
    for (const char* text : {"--format", "records", "--details", "--top", "--find", "--depth", "--subtree", "--fold",
                             "optimizer's estimates", "cost includes its inputs", "K, M, G, T"}) {
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
    }
}

// ---- settings ----------------------------------------------------------------------------------

// The value stored in the profile file for user, read with the profile.
std::string storedValue(const char* user) {
    jdbcAEProfile profile(JDBC_CV_PROFILE_NAME, 1, 0);
    char* value = nullptr;
    const unsigned long length = profile.getData(&value, user, JDBC_CV_QL_GRAPH_SETTINGS_ID);
    std::string out(value != nullptr ? value : "", length);
    delete[] value;
    return out;
}

TEST_F(ToolTest, SettingsPutGetListDeleteThroughTheProfileFile) {
    // The length 19 takes the literal's 18 characters plus its terminating NUL, so the value holds
    // a two-byte UTF-8 character, a newline and two NUL bytes: one inside, one at the end.
    const std::string binary = std::string("caf\xC3\xA9\nline two\0end", 19);
    const fs::path in = dir_ / "value.bin", out = dir_ / "out.bin";
    writeBytes(in, binary);

    // A value given on the command line is stored as it stands.
    Outcome r = tool({"settings", "put", "--user", "ALICE", "layout=vertical;zoom=1.5"});
    EXPECT_EQ(r.status, 0) << r.err;
    // A value from a file is stored byte for byte.
    EXPECT_EQ(tool({"settings", "put", "--user", "BOB", "--file", in.string()}).status, 0);
    EXPECT_EQ(storedValue("ALICE"), "layout=vertical;zoom=1.5");
    EXPECT_EQ(storedValue("BOB"), binary);

    // A second put replaces the value.
    EXPECT_EQ(tool({"settings", "put", "--user", "ALICE", "zoom=2"}).status, 0);
    EXPECT_EQ(storedValue("ALICE"), "zoom=2");

    r = tool({"settings", "get", "--user", "ALICE"});
    EXPECT_EQ(r.status, 0) << r.err;
    // get prints the value with a newline added on standard output.
    EXPECT_EQ(r.out, "zoom=2\n");
    r = tool({"settings", "get", "--user", "BOB", "--output", out.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    const Bytes written = readBytes(out);
    // With --output the bytes are written unchanged, with no newline added.
    EXPECT_EQ(std::string(written.begin(), written.end()), binary);

    r = tool({"settings", "list"});
    EXPECT_EQ(r.status, 0) << r.err;
    // list gives one user per line, in no fixed order.
    EXPECT_TRUE(r.out == "BOB\nALICE\n" || r.out == "ALICE\nBOB\n") << r.out;
    r = tool({"settings", "list", "--user", "ALICE"});
    EXPECT_EQ(r.out, "ALICE\n");

    r = tool({"settings", "delete", "--user", "ALICE"});
    EXPECT_EQ(r.status, 0) << r.err;
    // A deleted user reads back as an empty value, while other users keep theirs.
    EXPECT_EQ(storedValue("ALICE"), "");
    EXPECT_EQ(storedValue("BOB"), binary);
    EXPECT_EQ(tool({"settings", "list"}).out, "BOB\n");
}

// Each failing command must exit with its status and message and leave the stored settings
// unchanged.
TEST_F(ToolTest, SettingsFailures) {
    // BOB has a value first, so the checks at the end show that no failing case touched it.
    ASSERT_EQ(tool({"settings", "put", "--user", "BOB", "x"}).status, 0);
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"get for a user without settings", {"settings", "get", "--user", "ALICE"}, 1,
         "no settings stored for user 'ALICE'"},
        {"delete for a user without settings", {"settings", "delete", "--user", "ALICE"}, 1,
         "no settings stored for user 'ALICE'"},
        {"list for a user without settings", {"settings", "list", "--user", "ALICE"}, 1,
         "no settings stored for user 'ALICE'"},
        {"empty value", {"settings", "put", "--user", "ALICE", ""}, 2, "an empty value cannot be stored"},
        {"no value", {"settings", "put", "--user", "ALICE"}, 2, "give a VALUE or --file"},
        {"missing value file", {"settings", "put", "--user", "ALICE", "--file", (dir_ / "none").string()}, 2,
         "cannot read"},
        {"no subcommand", {"settings"}, 2, "A subcommand is required"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome r = tool(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // After all the failures BOB still has his value and ALICE still has none.
    EXPECT_EQ(storedValue("BOB"), "x");
    EXPECT_EQ(storedValue("ALICE"), "");
}

// A profile file that is not a profile makes list, get and delete fail with status 1; a put writes
// a new file in its place.
TEST_F(ToolTest, DamagedProfileIsReportedAndReplacedByPut) {
    const fs::path instance = dir_ / "instance";
    // The instance directory must exist before the file can be written into it.
    fs::create_directories(instance);
    writeBytes(instance / "revarovo.prf", "this is not a settings profile at all");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"settings", "list"}, {"settings", "get", "--user", "BOB"},
          {"settings", "delete", "--user", "BOB"}}) {
        const Outcome r = tool(args);
        EXPECT_EQ(r.status, 1) << args[1];
        EXPECT_NE(r.err.find("cannot be read"), std::string::npos) << r.err;
    }
    // put succeeds over the unreadable file, and afterwards the file lists only the new user.
    const Outcome put = tool({"settings", "put", "--user", "BOB", "v1"});
    EXPECT_EQ(put.status, 0) << put.err;
    EXPECT_EQ(storedValue("BOB"), "v1");
    EXPECT_EQ(tool({"settings", "list"}).out, "BOB\n");
}

// ---- Damaged snapshots ---------------------------------------------------------------------

// A damaged snapshot says where and why: with no plan the message comes with
// the failing exit status; a plan built past the damage is shown, and its
// JSON carries the damage as a field.
TEST_F(ToolTest, DamagedSnapshotSaysWhereAndWhy) {
    // A file that is no snapshot fails with status 1 and a message giving the byte and the reason.
    const fs::path garbage = dir_ / "garbage.snap";
    writeBytes(garbage, "this is not an explain snapshot");
    const Outcome failed = tool({"show", garbage.string()});
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("qorexplain: the snapshot is damaged at byte 28: the snapshot ends "
                              "inside its explain header"),
              std::string::npos)
        << failed.err;

    // A union whose one input refers to a temporary table defined nowhere:
    // the union is shown without that input.
    snap::SnapshotBuilder b(snap::Order::Little);
    // A valid operator record first, so the snapshot's damage starts only after it.
    snap::simpleOperator(b, 0x1B, 1);
    // The size before the reference is the offset where the damaged record begins, and the message
    // and the JSON must both give that offset.
    const std::size_t at = b.bytes().size();
    snap::tempReference(b, 7);
    const Bytes bytes = b.bytes();
    const fs::path partial = dir_ / "partial.snap";
    writeBytes(partial, std::string(bytes.begin(), bytes.end()));
    const std::string message = "the snapshot is damaged at byte " + std::to_string(at) +
                                ": reference to temporary table 7, which no record before defines";
    // With a partial plan show succeeds: the damage is reported on standard error and the part
    // before it is drawn.
    const Outcome tree = tool({"show", partial.string()});
    EXPECT_EQ(tree.status, 0) << tree.err;
    EXPECT_NE(tree.err.find("qorexplain: " + message), std::string::npos) << tree.err;
    EXPECT_NE(tree.out.find("\n1 UNION"), std::string::npos) << tree.out;

    const Outcome json = tool({"show", "--format", "json", partial.string()});
    EXPECT_EQ(json.status, 0) << json.err;
    const nlohmann::json document = nlohmann::json::parse(json.out);
    ASSERT_TRUE(document.contains("damage")) << json.out;
    const nlohmann::json& damage = document["damage"];
    // The damage object gives the record's offset, type and class along with the reason.
    EXPECT_EQ(damage["offset"], at);
    EXPECT_EQ(damage["recordType"], 0x14);
    EXPECT_EQ(damage["recordClass"], "TEMP_OP");
    EXPECT_EQ(damage["reason"], "reference to temporary table 7, which no record before defines");
    // The message starts with the same text as the warning and may carry more after it.
    EXPECT_EQ(damage["message"].get<std::string>().rfind(message, 0), 0u) << damage["message"];
    // Only the union made it into the plan.
    EXPECT_EQ(document["nodes"].size(), 1u);

    // The document with its damage still follows the plan's schema.
    const fs::path file = dir_ / "partial.json";
    writeBytes(file, json.out);
    // The same checker command as in the schema test, run on the single partial document.
    const Outcome checked = run({"/usr/bin/env", "python3",
                                 std::string(QOR_SOURCE_DIR) + "/scripts/check_json_schema.py",
                                 std::string(QOR_SOURCE_DIR) + "/docs/plan.schema.json",
                                 file.string()});
    // Status 3 means the jsonschema module is missing, so the test stops with a setup hint.
    ASSERT_NE(checked.status, 3) << "python3-jsonschema is missing: scripts/setup.sh installs it";
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
}

}  // namespace
