// qorexplain: shows an explain snapshot's plan the way the viewer gets it.
//
// Every plan goes through the library's own request path: the snapshot is
// read from an SQLite database (or from a snapshot file stored in an
// in-memory one) through the call-level interface, jdbc_QL_processBLOB
// builds the two arrays, and they are decoded as the viewer decodes them.
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "DamageJson.h"
#include "PlanAnalysis.h"
#include "PlanDecoder.h"
#include "PlanHeader.h"
#include "PlanOutput.h"
#include "PlanRequest.h"
#include "PlanView.h"
#include "SettingsCommands.h"
#include "SnapshotFacts.h"

namespace {

using namespace qortool;

// Keeps the option pointers next to the values so that addSourceOptions can tie the options
// together after registering them; the --query option itself is only needed there and is not kept.
struct SourceOptions {
    std::string file;
    std::string database;
    std::string query;
    CLI::Option* fileOption = nullptr;
    CLI::Option* databaseOption = nullptr;
};

// FILE excludes --db, and --db and --query each need the other, so a database without a query, a
// query without a database, or FILE with --query fails during parsing. None of the three is
// required, which is why sourceGiven checks afterwards that some source was named.
void addSourceOptions(CLI::App& command, SourceOptions& s) {
    s.fileOption = command.add_option("FILE", s.file, "Raw snapshot file (the snapshot bytes alone)");
    s.databaseOption =
        command.add_option("--db", s.database, "SQLite database that holds the snapshot");
    CLI::Option* query = command.add_option(
        "--query", s.query,
        "SELECT statement whose first row holds the snapshot in its first column; it is also the "
        "statement text of the request (e.g. \"SELECT SNAPSHOT FROM PLANS WHERE ID = 1\")");
    s.fileOption->excludes(s.databaseOption);
    s.databaseOption->needs(query);
    query->needs(s.databaseOption);
}

// Whether exactly one source was given; a message otherwise.
bool sourceGiven(const SourceOptions& s, const char* command) {
    // Tests the strings, not the option counts, so an empty FILE argument ("") is reported as no
    // source at all.
    if (!s.file.empty() || !s.database.empty()) return true;
    std::cerr << "qorexplain " << command << ": give a snapshot FILE, or --db and --query\n"
              << "Run with --help for more information.\n";
    return false;
}

PlanSource toSource(const SourceOptions& s) {
    PlanSource source;
    source.snapshotFile = s.file;
    source.database = s.database;
    source.query = s.query;
    return source;
}

// Makes the request; false (with the message written and exitCode set) when
// it could not be made or failed.
bool request(const SourceOptions& s, PlanResponse& r, int& exitCode) {
    // Always fills r, even when it returns false, because runRaw still reads r.rc afterwards.
    // Messages come out in a fixed order: the note, then any damage, then the return code.
    r = requestPlan(toSource(s));
    if (!r.made) {
        std::cerr << "qorexplain: " << r.error << "\n";
        exitCode = r.exitCode;
        return false;
    }
    if (!r.note.empty()) std::cerr << "qorexplain: " << r.note << "\n";
    if (r.damage.found) std::cerr << "qorexplain: " << describeDamage(r.damage) << "\n";
    if (r.rc != 0) {
        // With a note the cause is known already.
        if (r.note.empty()) {
            // Without a note, the return code is explained by describePlanCode; with a note, the
            // bare number is enough.
            std::cerr << "qorexplain: no plan: " << describePlanCode(r.rc) << "\n";
        } else {
            std::cerr << "qorexplain: no plan (rc " << r.rc << ")\n";
        }
        // A request that ran but answered a nonzero return code ends with kExitFailed (1), which
        // the footer calls a failing return code.
        exitCode = kExitFailed;
        return false;
    }
    return true;
}

// A whole number of at least 1.
const CLI::Validator kAtLeastOne(
    [](std::string& value) -> std::string {
        char* end = nullptr;
        errno = 0;
        // errno is cleared first so that an out-of-range value such as "99999999999999999999" is
        // caught by errno != 0.
        const unsigned long long n = std::strtoull(value.c_str(), &end, 10);
        // A leading '-' is refused explicitly because strtoull would turn "-1" into the largest
        // unsigned value instead of failing; *end != '\0' refuses trailing text such as "3x".
        if (value.empty() || *end != '\0' || value[0] == '-' || errno != 0 || n < 1) {
            return "'" + value + "' is not a whole number of at least 1";
        }
        return "";
    },
    "");

// A percentage, with or without its sign ("0.5", "1%").
const CLI::Validator kPercent(
    [](std::string& value) -> std::string {
        // Used as a transform, so the sign is removed in place and "1%" reaches fold as 1. The
        // error message then shows the value without its sign.
        if (!value.empty() && value.back() == '%') value.pop_back();
        char* end = nullptr;
        const double p = std::strtod(value.c_str(), &end);
        // Written as !(p >= 0 && p <= 100) so that a NaN, which fails both comparisons, is also
        // refused. For example, "0.5" is accepted and "150%" is refused.
        if (value.empty() || *end != '\0' || !(p >= 0 && p <= 100)) {
            return "'" + value + "' is not a percentage from 0 to 100";
        }
        return "";
    },
    "");

// Where the plan comes from, for the header.
std::string sourceText(const SourceOptions& s) {
    // A file takes precedence; otherwise parsing has already ensured that both --db and --query
    // are set.
    if (!s.file.empty()) return s.file;
    return "database " + s.database + ", query " + s.query;
}

// The options of show that do not fit the format; a message when one is
// given anyway.
std::string refusedOption(const std::string& format, const ShowOptions& o, bool shaped) {
    // Only the records and JSON formats refuse options. Records refuse both --details and shaping,
    // JSON refuses only shaping, and tree and dot accept everything.
    if (format == "records") {
        if (o.details) return "--details does not apply to --format records: the records hold every field";
        if (shaped) {
            return "--top, --find, --depth, --subtree and --fold do not apply to --format records: the "
                   "records hold the whole plan as the viewer receives it";
        }
    }
    if (format == "json" && shaped) {
        return "--top, --find, --depth, --subtree and --fold shape the tree and the picture; the JSON "
               "holds the whole plan (every node with its parents, self cost and share)";
    }
    return "";
}

int runShow(const SourceOptions& s, const std::string& format, ShowOptions options, bool shaped) {
    // The options are checked before the request, so a bad combination fails with exit 2 without
    // the source ever being read.
    if (const std::string refused = refusedOption(format, options, shaped); !refused.empty()) {
        std::cerr << "qorexplain show: " << refused << "\n";
        return kExitUsage;
    }
    PlanResponse r;
    int exitCode = kExitOk;
    if (!request(s, r, exitCode)) return exitCode;
    qorplan::Plan plan;
    qorplan::DecodeResult d;
    // Without a global information block only the nodes are decoded. The warning is printed only
    // when that decoding succeeded, since a failure gets its own message below.
    if (r.globalInfo.empty()) {
        d = qorplan::decodeNodes(r.flatNodes.data(), r.flatNodes.size(), plan.nodes);
        if (d) std::cerr << "qorexplain: the request returned no global information block\n";
    } else {
        d = qorplan::decodePlan(r.globalInfo.data(), r.globalInfo.size(), r.flatNodes.data(),
                                r.flatNodes.size(), plan);
    }
    if (!d) {
        std::cerr << "qorexplain: the returned arrays are malformed: " << d.error << " (at byte "
                  << d.offset << ")\n";
        return kExitFailed;
    }
    // The records format needs neither the analysis nor the snapshot header facts, so both are
    // built only for the other formats.
    if (format == "records") {
        writeRecords(plan, std::cout);
    } else {
        const qorview::PlanAnalysis analysis(plan);
        const SnapshotHeaderFacts header = readSnapshotFacts(r.snapshot);
        const qorview::SnapshotFacts facts{sourceText(s), header.version, header.byteOrder};
        if (format == "json") {
            if (r.damage.found) {
                writePlanJsonWithDamage(analysis, facts, options.details, r.damage, std::cout);
            } else {
                writePlanJson(analysis, facts, options.details, std::cout);
            }
        } else {
            // The view applies depth, subtree and fold to the analysed plan, and only tree and dot
            // use it; a view that is not ok is reported as the --subtree id having no node.
            const qorview::PlanView view(analysis, options.view);
            if (!view.ok()) {
                std::cerr << "qorexplain show: --subtree " << *options.view.start << ": the plan has no node "
                          << *options.view.start << "\n";
                return kExitUsage;
            }
            if (format == "dot") {
                writeDot(view, facts, options, std::cout);
            } else {
                writeTree(view, facts, options, std::cout);
            }
        }
    }
    // Flushing first makes any buffered write error show on std::cout before its state is tested;
    // such a failure exits with 2, like other file errors.
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "qorexplain: cannot write the output\n";
        return kExitUsage;
    }
    return kExitOk;
}

bool writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // The unique_ptr closes the file on every early return. On the normal path, release() hands
    // the file to an explicit fclose so that its result can be checked and the file is closed
    // exactly once.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!f) {
        std::cerr << "qorexplain: cannot create '" << path << "': " << std::strerror(errno) << "\n";
        return false;
    }
    // An empty array skips fwrite and leaves an empty file, which counts as written.
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
    if (std::fclose(f.release()) != 0 || !written) {
        std::cerr << "qorexplain: cannot write '" << path << "'\n";
        return false;
    }
    return true;
}

int runRaw(const SourceOptions& s, const std::string& globalFile, const std::string& nodesFile) {
    // Checked before the request, because writing both arrays to one name would leave only the
    // nodes in it.
    if (globalFile == nodesFile) {
        std::cerr << "qorexplain raw: --global and --nodes must name two different files\n";
        return kExitUsage;
    }
    PlanResponse r;
    int exitCode = kExitOk;
    // Continues when the request was made but answered a nonzero rc. In that case exitCode is
    // already kExitFailed, no files are written, and the rc line is still printed.
    if (!request(s, r, exitCode) && !r.made) return exitCode;
    if (r.rc == 0) {
        // The short-circuit means the nodes file is not written when the global file fails; either
        // failure exits with 2.
        if (!writeBytes(globalFile, r.globalInfo) || !writeBytes(nodesFile, r.flatNodes)) {
            exitCode = kExitUsage;
        } else {
            std::cout << "global " << globalFile << " " << r.globalInfo.size() << " bytes\n"
                      << "nodes " << nodesFile << " " << r.flatNodes.size() << " bytes\n";
        }
    }
    // Printed last on every path where the request was made, including after a failed write, so
    // scripts can always read the return code from the final line.
    std::cout << "rc " << r.rc << "\n";
    return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    // The application's code page follows the locale's character set, as
    // in the viewer's process; numbers keep the C locale.
    std::setlocale(LC_CTYPE, "");

    CLI::App app{"Shows the plan of an explain snapshot as the plan viewer receives it, and the "
                 "viewer's stored settings.",
                 "qorexplain"};
    app.set_version_flag("--version", std::string("qorexplain ") + QOR_VERSION);
    // Exactly one of show, raw and settings must be given; parsing fails otherwise.
    app.require_subcommand(1);
    app.footer(
        "Exit status: 0 success; 1 the request answered a failing return code (or nothing is "
        "stored); 2 a usage error, or a missing or unreadable file or database.");

    CLI::App* show = app.add_subcommand(
        "show", std::string("Request a plan and show it: a header, then the tree with each operator's rows, cost, "
                            "self cost and share of the plan's cost. Note: ") +
                    qorview::kEstimatesNote + ".");
    show->footer(
        "Numbers: at most four significant digits, with K, M, G, T for thousands, millions, billions and "
        "trillions (1.2K, 45.2M); the JSON keeps the exact values.\n"
        "Self cost: an operator's cost less the self costs of all operators below it, each counted once (a "
        "shared temporary result is paid by the operator that defines it); never negative.");
    SourceOptions showSource;
    addSourceOptions(*show, showSource);
    std::string format = "tree";
    show->add_option("--format", format,
                     "tree (default); dot, a Graphviz picture (pipe into dot -Tsvg); json, the plan for "
                     "scripts (see docs/plan-json.md); records, the records as the viewer receives them")
        ->check(CLI::IsMember({"tree", "json", "dot", "records"}));
    ShowOptions showOptions;
    show->add_flag("--details", showOptions.details,
                   "Add each node's predicates, keys, order, columns (operators) and statistics, columns and "
                   "indexes (tables): below each line of the tree, in each vertex of the picture, as a "
                   "\"details\" object in the JSON");
    // These locals are copied into showOptions only when their option appears on the command line
    // (see below), so the optional fields stay unset unless the user gave them.
    std::size_t top = 0;
    CLI::Option* topOption =
        show->add_option("--top", top,
                         "List the N costliest operators by self cost, each with its path from the root (the "
                         "picture numbers them)")
            ->check(kAtLeastOne)
            ->type_name("N");
    std::string find;
    CLI::Option* findOption = show->add_option(
        "--find", find,
        "List the operators, tables, indexes and table functions whose name contains TEXT (letter case "
        "ignored), each with its path from the root (the picture outlines them)");
    std::size_t depth = 0;
    CLI::Option* depthOption =
        show->add_option("--depth", depth,
                         "Show N levels of operators; deeper inputs are folded into one summary per operator")
            ->check(kAtLeastOne)
            ->type_name("N");
    std::uint32_t subtree = 0;
    CLI::Option* subtreeOption =
        show->add_option("--subtree", subtree, "Show the plan from the node with this id down")->type_name("ID");
    double fold = 0;
    CLI::Option* foldOption =
        show->add_option("--fold", fold,
                         "Fold every input whose cost is below PERCENT of the plan's cost: the folded inputs "
                         "of an operator become one summary (\"... 37 operators, 0.4% of cost\")")
            ->transform(kPercent)
            ->type_name("PERCENT");

    CLI::App* raw = app.add_subcommand(
        "raw", "Request a plan and write the two arrays exactly as returned; the last line printed "
               "is 'rc N' with the request's return code (the files are written only for rc 0)");
    SourceOptions rawSource;
    addSourceOptions(*raw, rawSource);
    std::string globalFile, nodesFile;
    raw->add_option("--global", globalFile, "File for the global information block")->required();
    raw->add_option("--nodes", nodesFile, "File for the flat node records")->required();

    CLI::App* settings = app.add_subcommand(
        "settings", "The viewer's stored settings (profile in $QOR_INSTANCE_PATH, else "
                    "$XDG_CONFIG_HOME/qorexplain or ~/.config/qorexplain)");
    // A bare "settings" fails in parsing, so one of list, get, put and delete always follows.
    settings->require_subcommand(1);
    // One variable is bound to the --user options of get, put and delete. Only the subcommand that
    // is parsed fills it, so it holds that subcommand's --user or the login name.
    std::string user = loginName();
    const std::string userHelp = "User id the settings belong to (default: the login name)";
    CLI::App* list = settings->add_subcommand("list", "List the users that have settings stored");
    // Kept separate from user with an empty default, so list shows every user unless --user is
    // given.
    std::string listUser;
    list->add_option("--user", listUser, "Show only this user");
    CLI::App* get = settings->add_subcommand("get", "Print a user's settings");
    get->add_option("--user", user, userHelp);
    std::string outputFile;
    get->add_option("--output", outputFile, "Write the exact bytes into this file instead");
    CLI::App* put = settings->add_subcommand("put", "Store a user's settings, replacing earlier ones");
    put->add_option("--user", user, userHelp);
    std::string value, inputFile;
    CLI::Option* valueOption = put->add_option("VALUE", value, "The settings value");
    CLI::Option* fileOption = put->add_option("--file", inputFile, "Read the value from this file");
    // VALUE and --file exclude each other, but neither is required by the parser; giving neither
    // is refused after parsing.
    valueOption->excludes(fileOption);
    CLI::App* remove = settings->add_subcommand("delete", "Remove a user's settings");
    remove->add_option("--user", user, userHelp);

    // Alone, the tool says what it can do.
    if (argc <= 1) {
        std::cout << app.help();
        return kExitOk;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // app.exit prints the help, the version or the parse error. Its zero code (help or
        // version) stays 0, and every other code becomes kExitUsage.
        const int code = app.exit(e);
        return code == 0 ? kExitOk : kExitUsage;
    }

    if (*show) {
        if (!sourceGiven(showSource, "show")) return kExitUsage;
        // Uses count() rather than the value, so that a given --subtree 0 still sets a start node.
        if (topOption->count() > 0) showOptions.top = top;
        if (findOption->count() > 0) showOptions.find = find;
        if (depthOption->count() > 0) showOptions.view.depth = depth;
        if (subtreeOption->count() > 0) showOptions.view.start = subtree;
        if (foldOption->count() > 0) showOptions.view.foldPercent = fold;
        // True when any shaping option was given; refusedOption uses it to refuse shaping for
        // records and JSON.
        const bool shaped = topOption->count() + findOption->count() + depthOption->count() +
                                subtreeOption->count() + foldOption->count() > 0;
        return runShow(showSource, format, showOptions, shaped);
    }
    if (*raw) {
        if (!sourceGiven(rawSource, "raw")) return kExitUsage;
        return runRaw(rawSource, globalFile, nodesFile);
    }
    if (*list) return settingsList(listUser, std::cout, std::cerr);
    if (*get) return settingsGet(user, outputFile, std::cout, std::cerr);
    if (*put) {
        // Checks counts rather than the string, so an empty VALUE given on purpose still reaches
        // settingsPut, which refuses it there.
        if (valueOption->count() == 0 && fileOption->count() == 0) {
            std::cerr << "qorexplain settings put: give a VALUE or --file\n";
            return kExitUsage;
        }
        return settingsPut(user, value, inputFile, std::cout, std::cerr);
    }
    if (*remove) return settingsDelete(user, std::cout, std::cerr);
    // Reached only if no parsed subcommand matched any branch above.
    return kExitUsage;
}
