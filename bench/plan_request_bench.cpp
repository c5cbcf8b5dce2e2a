// A whole plan request, as the viewer makes it, on generated snapshots of
// about 100 KB, 1 MB, 10 MB and 100 MB, beside a bare checksum pass over the
// same snapshot bytes.
//
// Each snapshot is one plan of allOperatorsPlan() (tests/support): RETURN
// over a UNION with seven branches per copy, which together hold all 28
// operator types and, per copy, nine table records with their columns,
// statistics, distribution values, indexes and cluster curves. From one size
// to the next both the copies (operators) and the columns per table grow.
//
// The snapshot is stored in an SQLite database file; every request opens
// the viewer's statement on it through the call-level interface, calls
// jdbc_QL_processBLOB and frees the two arrays and the statement.
//
// Benchmarks, per size:
//   Checksum/<size>  FNV-1a (64 bits, byte by byte) over the snapshot bytes.
//   WordSum/<size>   a sum of the bytes taken as 64-bit words.
//   Request/<size>   the whole request. Counters:
//     x_checksum       request CPU time / FNV-1a pass CPU time (same process)
//     peak_extra_MiB   peak resident memory of one request above the resident
//                      memory before it (one request in a forked child)
//     peak_x_snapshot  peak_extra_MiB / snapshot size
//     output_MiB       the two arrays the request returns
//     snapshot_MiB     the snapshot size
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "entry/QLMessage.h"
#include "platform/cli/sqlcli.h"
#include "support/PlanSnapshots.h"
#include "support/SnapshotBuilder.h"

namespace {

struct SizeCase {
    const char* label;
    snap::plan::Scale scale;
};

// Sizes written for version "09.07.0" (the builder's default), host order.
const SizeCase kSizes[] = {
    {"100KB", {.copies = 1, .columns = 10, .valuesPerColumn = 10, .indexes = 2,
               .curvePoints = 4, .predicates = 2}},
    {"1MB", {.copies = 3, .columns = 40, .valuesPerColumn = 10, .indexes = 4,
             .curvePoints = 4, .predicates = 2}},
    {"10MB", {.copies = 10, .columns = 130, .valuesPerColumn = 10, .indexes = 13,
              .curvePoints = 4, .predicates = 2}},
    {"100MB", {.copies = 40, .columns = 320, .valuesPerColumn = 10, .indexes = 32,
               .curvePoints = 4, .predicates = 2}},
};
constexpr int kSizeCount = sizeof kSizes / sizeof kSizes[0];

const char* const kQuery = "SELECT SNAPSHOT FROM PLANS WHERE ID = 1";

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::uint64_t fnv1a(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (std::uint8_t b : bytes) {
        hash ^= b;
        hash *= 1099511628211ull;
    }
    return hash;
}

std::uint64_t wordSum(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t sum = 0;
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        sum += word;
    }
    for (; i < bytes.size(); ++i) sum += bytes[i];
    return sum;
}

// The viewer's connection: an environment and a connection to one database
// file, released in reverse order.
class Connection {
public:
    explicit Connection(const std::string& path) {
        std::string name = path;
        ok_ = SQLAllocEnv(&env_) == SQL_SUCCESS && SQLAllocConnect(env_, &dbc_) == SQL_SUCCESS &&
              SQLConnect(dbc_, reinterpret_cast<SQLCHAR*>(name.data()), SQL_NTS, nullptr, 0,
                         nullptr, 0) == SQL_SUCCESS;
        connected_ = ok_;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() {
        if (connected_) SQLDisconnect(dbc_);
        if (dbc_ != 0) SQLFreeConnect(dbc_);
        if (env_ != 0) SQLFreeEnv(env_);
    }

    bool ok() const { return ok_; }

    // One plan request: opens the viewer's statement (its current row holds
    // the snapshot), runs the driver, frees the arrays and the statement.
    // Returns the request's return code; output receives the arrays' size.
    int request(std::uint64_t& output) {
        SQLHSTMT stmt = 0;
        if (SQLAllocStmt(dbc_, &stmt) != SQL_SUCCESS) return -100;
        std::string text = kQuery;
        if (SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS) != SQL_SUCCESS) {
            SQLFreeStmt(stmt, SQL_DROP);
            return -101;
        }
        char user[] = "ADMIN";
        char select[] = "SNAPSHOT";
        char version[] = "0";
        QLMessage m;
        m.userid = user;
        m.stmtText = text.data();
        m.selectList = select;
        m.version2 = version;
        m.stmtHandle = stmt;
        m.jdbcHandle = dbc_;
        m.udfMemSz = 1000;
        jdbc_QL_processBLOB(m);
        output = std::uint64_t{m.globalInfoLength} + m.flatNodesLength;
        delete[] m.pGlobalInfo;
        delete[] m.pFlatNodes;
        SQLFreeStmt(stmt, SQL_DROP);
        return m.rc;
    }

private:
    SQLHENV env_ = 0;
    SQLHDBC dbc_ = 0;
    bool ok_ = false;
    bool connected_ = false;
};

// A kB value of /proc/self/status ("VmRSS", "VmHWM"), or -1.
long statusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') {
            return std::strtol(line.c_str() + n + 1, nullptr, 10);
        }
    }
    return -1;
}

// One generated snapshot, stored in a database file of its own.
class StoredSnapshot {
public:
    explicit StoredSnapshot(const SizeCase& size) {
        snap::SnapshotBuilder b;
        snap::plan::allOperatorsPlan(b, size.scale);
        bytes_ = b.bytes();

        char name[] = "/tmp/qorexplain_bench_XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) return;
        close(fd);
        path_ = name;
        sqlite3* db = nullptr;
        if (sqlite3_open(path_.c_str(), &db) == SQLITE_OK &&
            sqlite3_exec(db, "CREATE TABLE PLANS(ID INTEGER, SNAPSHOT BLOB)", nullptr, nullptr,
                         nullptr) == SQLITE_OK) {
            sqlite3_stmt* insert = nullptr;
            if (sqlite3_prepare_v2(db, "INSERT INTO PLANS VALUES(1, ?)", -1, &insert, nullptr) ==
                SQLITE_OK) {
                sqlite3_bind_blob64(insert, 1, bytes_.data(), bytes_.size(), SQLITE_STATIC);
                stored_ = sqlite3_step(insert) == SQLITE_DONE;
            }
            sqlite3_finalize(insert);
        }
        sqlite3_close(db);
        if (stored_) connection_ = std::make_unique<Connection>(path_);
    }
    StoredSnapshot(const StoredSnapshot&) = delete;
    StoredSnapshot& operator=(const StoredSnapshot&) = delete;
    ~StoredSnapshot() {
        connection_.reset();
        if (!path_.empty()) unlink(path_.c_str());
    }

    bool ok() const { return stored_ && connection_ && connection_->ok(); }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    Connection& connection() { return *connection_; }

    // Peak resident memory of one request above the resident memory before
    // it, in bytes, measured once in a forked child on a connection of its
    // own; -1 when it cannot be measured. Free heap pages are returned to
    // the system first, so that the request cannot reuse them unseen.
    long long peakExtraBytes() {
        if (!peakMeasured_) {
            peak_ = measurePeak();
            peakMeasured_ = true;
        }
        return peak_;
    }

private:
    long long measurePeak() const {
        malloc_trim(0);
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) return -1;
        const pid_t child = fork();
        if (child < 0) {
            close(pipeEnds[0]);
            close(pipeEnds[1]);
            return -1;
        }
        if (child == 0) {
            close(pipeEnds[0]);
            long long result = -1;
            {
                Connection connection(path_);
                // The high-water mark restarts at the current resident size.
                std::ofstream("/proc/self/clear_refs") << "5";
                const long before = statusKilobytes("VmRSS");
                std::uint64_t output = 0;
                if (connection.ok() && connection.request(output) == 0 && before >= 0) {
                    const long peak = statusKilobytes("VmHWM");
                    if (peak >= 0) result = (static_cast<long long>(peak) - before) * 1024;
                }
            }
            const ssize_t written = write(pipeEnds[1], &result, sizeof result);
            _exit(written == static_cast<ssize_t>(sizeof result) ? 0 : 1);
        }
        close(pipeEnds[1]);
        long long result = -1;
        if (read(pipeEnds[0], &result, sizeof result) != static_cast<ssize_t>(sizeof result)) {
            result = -1;
        }
        close(pipeEnds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        return result;
    }

    std::vector<std::uint8_t> bytes_;
    std::string path_;
    bool stored_ = false;
    bool peakMeasured_ = false;
    long long peak_ = -1;
    std::unique_ptr<Connection> connection_;
};

// The snapshots, made on first use and kept until the end of the run.
std::unique_ptr<StoredSnapshot> gSnapshots[kSizeCount];

StoredSnapshot& snapshotFor(int size) {
    if (!gSnapshots[size]) gSnapshots[size] = std::make_unique<StoredSnapshot>(kSizes[size]);
    return *gSnapshots[size];
}

double mebibytes(double bytes) { return bytes / (1024.0 * 1024.0); }

void BM_Checksum(benchmark::State& state, int size) {
    const std::vector<std::uint8_t>& bytes = snapshotFor(size).bytes();
    for (auto _ : state) benchmark::DoNotOptimize(fnv1a(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_WordSum(benchmark::State& state, int size) {
    const std::vector<std::uint8_t>& bytes = snapshotFor(size).bytes();
    for (auto _ : state) benchmark::DoNotOptimize(wordSum(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_Request(benchmark::State& state, int size) {
    StoredSnapshot& snapshot = snapshotFor(size);
    if (!snapshot.ok()) {
        state.SkipWithError("cannot store the snapshot in a database");
        return;
    }
    const double bytes = static_cast<double>(snapshot.bytes().size());
    std::uint64_t output = 0;
    const double start = cpuSeconds();
    for (auto _ : state) {
        const int rc = snapshot.connection().request(output);
        if (rc != 0) {
            state.SkipWithError(("request failed, rc " + std::to_string(rc)).c_str());
            break;
        }
    }
    const double perRequest = (cpuSeconds() - start) / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * snapshot.bytes().size()));

    // The fastest of a few checksum passes over the same bytes.
    double checksum = 0;
    for (int pass = 0; pass < 5; ++pass) {
        const double t = cpuSeconds();
        benchmark::DoNotOptimize(fnv1a(snapshot.bytes()));
        const double elapsed = cpuSeconds() - t;
        if (pass == 0 || elapsed < checksum) checksum = elapsed;
    }
    state.counters["snapshot_MiB"] = mebibytes(bytes);
    state.counters["output_MiB"] = mebibytes(static_cast<double>(output));
    state.counters["x_checksum"] = checksum > 0 ? perRequest / checksum : 0;
    // Left out when it cannot be measured.
    const long long peak = snapshot.peakExtraBytes();
    if (peak >= 0) {
        state.counters["peak_extra_MiB"] = mebibytes(static_cast<double>(peak));
        state.counters["peak_x_snapshot"] = static_cast<double>(peak) / bytes;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The snapshots are written in code page 1208; the application uses the
    // same one, so no database-side conversion runs.
    setenv("QOR_CODEPAGE", "1208", 1);
    for (int size = 0; size < kSizeCount; ++size) {
        const std::string label = kSizes[size].label;
        benchmark::RegisterBenchmark(("Checksum/" + label).c_str(), BM_Checksum, size)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("WordSum/" + label).c_str(), BM_WordSum, size)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Request/" + label).c_str(), BM_Request, size)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (std::unique_ptr<StoredSnapshot>& snapshot : gSnapshots) snapshot.reset();
    return 0;
}
