// qorexplain: shows an explain snapshot's plan the way the viewer gets it.
//
// Every plan goes through the library's own request path: the snapshot is
// read from an SQLite database (or from a snapshot file stored in an
// in-memory one) through the call-level interface, jdbc_QL_processBLOB
// builds the two arrays, and they are decoded as the viewer decodes them.
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "PlanDecoder.h"
#include "PlanOutput.h"
#include "PlanRequest.h"
#include "SettingsCommands.h"

namespace {

using namespace qortool;

struct SourceOptions {
    std::string file;
    std::string database;
    std::string query;
    CLI::Option* fileOption = nullptr;
    CLI::Option* databaseOption = nullptr;
};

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
    r = requestPlan(toSource(s));
    if (!r.made) {
        std::cerr << "qorexplain: " << r.error << "\n";
        exitCode = r.exitCode;
        return false;
    }
    if (!r.note.empty()) std::cerr << "qorexplain: " << r.note << "\n";
    if (r.rc != 0) {
        // With a note the cause is known already.
        if (r.note.empty()) {
            std::cerr << "qorexplain: no plan: " << describePlanCode(r.rc) << "\n";
        } else {
            std::cerr << "qorexplain: no plan (rc " << r.rc << ")\n";
        }
        exitCode = kExitFailed;
        return false;
    }
    return true;
}

int runShow(const SourceOptions& s, const std::string& format, bool details) {
    PlanResponse r;
    int exitCode = kExitOk;
    if (!request(s, r, exitCode)) return exitCode;
    qorplan::Plan plan;
    qorplan::DecodeResult d;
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
    if (format == "json") {
        writeJson(plan, std::cout);
    } else if (format == "dot") {
        writeDot(plan, std::cout);
    } else {
        writeTree(plan, details, std::cout);
    }
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "qorexplain: cannot write the output\n";
        return kExitUsage;
    }
    return kExitOk;
}

bool writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!f) {
        std::cerr << "qorexplain: cannot create '" << path << "': " << std::strerror(errno) << "\n";
        return false;
    }
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
    if (std::fclose(f.release()) != 0 || !written) {
        std::cerr << "qorexplain: cannot write '" << path << "'\n";
        return false;
    }
    return true;
}

int runRaw(const SourceOptions& s, const std::string& globalFile, const std::string& nodesFile) {
    if (globalFile == nodesFile) {
        std::cerr << "qorexplain raw: --global and --nodes must name two different files\n";
        return kExitUsage;
    }
    PlanResponse r;
    int exitCode = kExitOk;
    if (!request(s, r, exitCode) && !r.made) return exitCode;
    if (r.rc == 0) {
        if (!writeBytes(globalFile, r.globalInfo) || !writeBytes(nodesFile, r.flatNodes)) {
            exitCode = kExitUsage;
        } else {
            std::cout << "global " << globalFile << " " << r.globalInfo.size() << " bytes\n"
                      << "nodes " << nodesFile << " " << r.flatNodes.size() << " bytes\n";
        }
    }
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
    app.require_subcommand(1);
    app.footer(
        "Exit status: 0 success; 1 the request answered a failing return code (or nothing is "
        "stored); 2 a usage error, or a missing or unreadable file or database.");

    CLI::App* show = app.add_subcommand("show", "Request a plan and show it");
    SourceOptions showSource;
    addSourceOptions(*show, showSource);
    std::string format = "tree";
    show->add_option("--format", format, "tree (default), json or dot (Graphviz: pipe into dot -Tsvg)")
        ->check(CLI::IsMember({"tree", "json", "dot"}));
    bool details = false;
    show->add_flag("--details", details, "tree: show each node's predicates, keys, columns and objects");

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
    settings->require_subcommand(1);
    std::string user = loginName();
    const std::string userHelp = "User id the settings belong to (default: the login name)";
    CLI::App* list = settings->add_subcommand("list", "List the users that have settings stored");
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
    valueOption->excludes(fileOption);
    CLI::App* remove = settings->add_subcommand("delete", "Remove a user's settings");
    remove->add_option("--user", user, userHelp);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? kExitOk : kExitUsage;
    }

    if (*show) {
        if (!sourceGiven(showSource, "show")) return kExitUsage;
        return runShow(showSource, format, details);
    }
    if (*raw) {
        if (!sourceGiven(rawSource, "raw")) return kExitUsage;
        return runRaw(rawSource, globalFile, nodesFile);
    }
    if (*list) return settingsList(listUser, std::cout, std::cerr);
    if (*get) return settingsGet(user, outputFile, std::cout, std::cerr);
    if (*put) {
        if (valueOption->count() == 0 && fileOption->count() == 0) {
            std::cerr << "qorexplain settings put: give a VALUE or --file\n";
            return kExitUsage;
        }
        return settingsPut(user, value, inputFile, std::cout, std::cerr);
    }
    if (*remove) return settingsDelete(user, std::cout, std::cerr);
    return kExitUsage;
}
