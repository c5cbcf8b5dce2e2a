// Writes a generated plan of one of the sizes people read with the tool.
//
//   make_plan SIZE FILE     SIZE: 1MB or 10MB
//
// The plan is allOperatorsPlan() of the test suite's snapshot builder at the
// scale of kGeneratedPlans (tests/support/PlanSnapshots.h): the same bytes
// on every run and every host.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "support/PlanSnapshots.h"
#include "support/SnapshotBuilder.h"

namespace {

int usage(std::FILE* out, int status) {
    std::fprintf(out, "usage: make_plan SIZE FILE\nWrites a generated plan snapshot into FILE; SIZE is one of:");
    for (const snap::plan::GeneratedPlan& p : snap::plan::kGeneratedPlans) std::fprintf(out, " %s", p.label);
    std::fprintf(out, "\n");
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        return usage(stdout, 0);
    }
    if (argc != 3) return usage(stderr, 2);
    const snap::plan::GeneratedPlan* plan = nullptr;
    for (const snap::plan::GeneratedPlan& p : snap::plan::kGeneratedPlans) {
        if (std::strcmp(argv[1], p.label) == 0) plan = &p;
    }
    if (plan == nullptr) return usage(stderr, 2);

    snap::SnapshotBuilder b;
    snap::plan::allOperatorsPlan(b, plan->scale);
    const std::vector<std::uint8_t> bytes = b.bytes();
    std::FILE* f = std::fopen(argv[2], "wb");
    if (f == nullptr) {
        std::fprintf(stderr, "make_plan: cannot create %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !written) {
        std::fprintf(stderr, "make_plan: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%s %zu bytes\n", argv[2], bytes.size());
    return 0;
}
