/*
 * Builds the label and value pairs shown above the plan tree from the analysis, its global
 * information block and the caller's snapshot facts. Three local helpers shape the values: one
 * flattens the statement onto one line, one words counts with a singular or plural noun, and one
 * passes numbers from the global block through the shared number format.
 */
#include "PlanHeader.h"

#include <cctype>

#include "NumberFormat.h"

namespace qorview {

namespace {

// A statement on one line: runs of white space become one blank.
std::string oneLine(const std::string& text) {
    std::string out;
    // A blank is only pending until a later non-space character arrives, and a pending blank at
    // the end is never written, so leading and trailing white space vanish: "  SELECT a\n\t FROM t
    // " becomes "SELECT a FROM t".
    bool blank = false;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c)) != 0) {
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

// The noun is picked by exact count: 1 gives "1 table", while 0 and 2 give "0 tables" and "2
// tables".
std::string counted(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A "%d" or "%.10f" text of the global block in the number format; the
// text itself when it is no number.
std::string globalNumber(const std::string& text) {
    const std::optional<double> v = qorplan::parseNumber(text);
    return v ? formatQuantity(*v) : text;
}

}  // namespace

std::vector<HeaderLine> headerLines(const PlanAnalysis& analysis, const SnapshotFacts& facts) {
    std::vector<HeaderLine> lines;
    // The plan line appears only for a non-empty source and the statement line only when the
    // analysis has a statement, while the total cost line is always there and reads "unknown"
    // without a cost.
    if (!facts.source.empty()) lines.push_back({"plan", facts.source});
    if (const std::optional<std::string> statement = analysis.statement()) {
        lines.push_back({"statement", oneLine(*statement)});
    }
    const std::optional<double> total = analysis.totalCost();
    lines.push_back({"total cost", total ? formatQuantity(*total) : "unknown"});

    const PlanCounts c = analysis.counts();
    const qorplan::GlobalInfo& g = analysis.plan().global;
    // The semicolon separates counts of the plan's own nodes from counts of entries in the global
    // information block.
    lines.push_back({"contents", counted(c.operators, "operator", "operators") + ", " +
                                     counted(c.tables, "table", "tables") + ", " +
                                     counted(c.indexes, "index", "indexes") + ", " +
                                     counted(c.tableFunctions, "table function", "table functions") + "; " +
                                     counted(g.tablespaces.size(), "table space", "table spaces") + ", " +
                                     counted(g.functions.size(), "function", "functions") + ", " +
                                     counted(g.bufferpools.size(), "buffer pool", "buffer pools")});
    std::string snapshot = "version " + facts.version.value_or("unknown");
    if (facts.byteOrder) snapshot += ", " + *facts.byteOrder;
    lines.push_back({"snapshot", snapshot});
    lines.push_back({"settings", "machine class " + (g.machineClass.empty() ? "(none)" : g.machineClass) +
                                     ", query degree " + globalNumber(g.queryDegree) + ", database heap " +
                                     globalNumber(g.dbHeap) + ", communication speed " +
                                     globalNumber(g.commSpeed)});
    lines.push_back({"estimates", kEstimatesNote});
    return lines;
}

}  // namespace qorview
