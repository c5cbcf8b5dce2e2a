/*
 * Reads the records at the head of a snapshot and turns the statement-wide ones into objects. The
 * constructor reads the explain header first, and its byte-order marker sets how every later value
 * is swapped. It then collects the string records into the stream's string table and reads the
 * counted table-space, function and buffer-pool records in that order. Each group is checked
 * against the header that introduces each record, and every built object goes to the plan owner
 * and into the caller's sequence. Each operator>> reads into locals seeded from the record's
 * current values and then copies them back field by field.
 */
#include "stream/SetupRecords.h"

#include <string>

#include "model/Operand.h"
#include "model/PlanOwner.h"
#include "model/StatementObjects.h"
#include "platform/sqlt.h"
#include "stream/SnapshotDamage.h"
#include "stream/probes.h"

// Field order here is the wire order, so a field cannot be moved without changing what every later
// field receives.
QLStream& operator>>(QLStream& in, sqlnx_explain_header_rec& r) {
    // The marker reads the same in either byte order: take it raw, then let
    // it decide how every later value is read.
    in.setSwap(0);
    // The marker is read with swapping switched off, so its raw bytes reach checkMemoryModel
    // whatever the writer's byte order was.
    unsigned int marker = r.byteOrderMarker;
    in >> marker;
    r.byteOrderMarker = marker;
    // From here on, every read on this stream, including the records after the header, uses the
    // swap mode chosen from the marker.
    in.setSwap(QLStream::checkMemoryModel(static_cast<int>(marker)));
    // Each local starts from the record's present value, so a field the stream leaves untouched
    // keeps what it held before.
    unsigned int headerLength = r.headerLength, unused1 = r.unused1, versionIndex = r.versionIndex;
    unsigned short codePage = r.codePage;
    unsigned int unused2 = r.unused2, unused3 = r.unused3;
    int dbHeap = r.dbHeap;
    double commSpeed = r.commSpeed;
    unsigned int machineClassIndex = r.machineClassIndex;
    int queryDegree = r.queryDegree;
    unsigned int tablespaces = r.tablespaceCount, functions = r.functionCount,
                 bufferpools = r.bufferpoolCount;
    in >> headerLength >> unused1 >> versionIndex >> codePage >> unused2 >> unused3 >> dbHeap >>
        commSpeed >> machineClassIndex >> queryDegree >> tablespaces >> functions >> bufferpools;
    r.headerLength = headerLength;
    r.unused1 = unused1;
    r.versionIndex = versionIndex;
    r.codePage = codePage;
    r.unused2 = unused2;
    r.unused3 = unused3;
    r.dbHeap = dbHeap;
    r.commSpeed = commSpeed;
    r.machineClassIndex = machineClassIndex;
    r.queryDegree = queryDegree;
    r.tablespaceCount = tablespaces;
    r.functionCount = functions;
    r.bufferpoolCount = bufferpools;
    // Only a header length of exactly 59 carries the trailing flag byte. Any other length sets
    // flag to 0, so the constructor always passes a defined value to *headerFlag.
    if (headerLength == 59) {
        unsigned char flag = r.flag;
        in >> flag;
        r.flag = flag;
    } else {
        r.flag = 0;
    }
    return in;
}

// Reads the frame that comes before every later record: kind, class, type, length and two ids.
QLStream& operator>>(QLStream& in, sqlnx_rec_header& r) {
    // The position is taken before reading, so noteHeader records where this header starts and
    // headerAt() can report the offset of a mismatched header.
    const std::size_t at = in.position();
    unsigned char kind = r.kind, cls = r.recordClass;
    unsigned short type = r.type;
    unsigned int length = r.length, id1 = r.id1, id2 = r.id2;
    in >> kind >> cls >> type >> length >> id1 >> id2;
    // A header is noted only when it was read in full, so after a failed read headerAt() still
    // names the last good header.
    if (!in.failed()) in.noteHeader(at, type);
    r.kind = kind;
    r.recordClass = cls;
    r.type = type;
    r.length = length;
    r.id1 = id1;
    r.id2 = id2;
    return in;
}

QLStream& operator>>(QLStream& in, sqlnx_xref_type& r) {
    unsigned int id = r.id;
    in >> id;
    r.id = id;
    return in;
}

// value1 and value2 are read straight into the record; the other fields go through locals.
QLStream& operator>>(QLStream& in, sqlnx_tablespace_rec_type& r) {
    unsigned int nameIndex = r.nameIndex, unused1 = r.unused1;
    int integer1 = r.integer1, integer2 = r.integer2, unused2 = r.unused2;
    unsigned char flag = r.flag;
    in >> nameIndex >> r.value1 >> r.value2 >> integer1 >> integer2 >> flag >> unused1 >> unused2;
    r.nameIndex = nameIndex;
    r.integer1 = integer1;
    r.integer2 = integer2;
    r.flag = flag;
    r.unused1 = unused1;
    r.unused2 = unused2;
    return in;
}

// The six doubles sit between number and unsignedValue in the stream, so the loop has to come
// exactly here.
QLStream& operator>>(QLStream& in, sqlnx_function_rec_type& r) {
    unsigned int firstIndex = r.firstIndex, secondIndex = r.secondIndex,
                 unsignedValue = r.unsignedValue;
    int number = r.number;
    unsigned char flag = r.flag;
    in >> firstIndex >> secondIndex >> number;
    for (double& v : r.values) in >> v;
    in >> unsignedValue >> flag;
    r.firstIndex = firstIndex;
    r.secondIndex = secondIndex;
    r.number = number;
    r.unsignedValue = unsignedValue;
    r.flag = flag;
    return in;
}

QLStream& operator>>(QLStream& in, sqlnx_buffpool_rec_type& r) {
    unsigned int nameIndex = r.nameIndex, secondIndex = r.secondIndex;
    int i1 = r.integer1, i2 = r.integer2, i3 = r.integer3;
    in >> nameIndex >> secondIndex >> i1 >> i2 >> i3;
    r.nameIndex = nameIndex;
    r.secondIndex = secondIndex;
    r.integer1 = i1;
    r.integer2 = i2;
    r.integer3 = i3;
    return in;
}

QLStream& operator>>(QLStream& in, sqlnx_tablefunc_rec_type& r) {
    unsigned int nameIndex = r.nameIndex, schemaIndex = r.schemaIndex, unused5 = r.unused5;
    unsigned char unused1 = r.unused1;
    int unused2 = r.unused2, unused4 = r.unused4;
    in >> nameIndex >> schemaIndex >> unused1 >> unused2;
    // The width of unused3 depends on the snapshot version. Before "09.00.0" it is a 4-byte int
    // widened into the 64-bit field; from that version on it is read as a long.
    if (in.versionBefore("09.00.0")) {
        int narrow = static_cast<int>(r.unused3);
        in >> narrow;
        r.unused3 = narrow;
    } else {
        long wide = r.unused3;
        in >> wide;
        r.unused3 = wide;
    }
    in >> unused4 >> unused5;
    r.nameIndex = nameIndex;
    r.schemaIndex = schemaIndex;
    r.unused1 = unused1;
    r.unused2 = unused2;
    r.unused4 = unused4;
    r.unused5 = unused5;
    return in;
}

namespace {

// Builds the statement-wide objects from their records; each is handed to
// the plan's owner and listed in the caller's sequence.
ReferencedTablespace* buildTablespace(QLStream& in) {
    sqlnx_tablespace_rec_type r;
    in >> r;
    // planOwned returns the same pointer it is given, so the object is filled after it has been
    // registered.
    auto* ts = planOwned(new ReferencedTablespace);
    // Tablespace names come from newString, while buildFunction takes addresses of entries in the
    // stream's string table through string().
    ts->name = in.newString(r.nameIndex);
    ts->value1 = r.value1;
    ts->value2 = r.value2;
    ts->integer1 = r.integer1;
    ts->flag = r.flag;
    ts->integer2 = r.integer2;
    return ts;
}

ReferencedFunction* buildFunction(QLStream& in) {
    sqlnx_function_rec_type r;
    in >> r;
    // The designated initializers must follow the declaration order of the aggregate's members,
    // which C++ requires.
    return planOwned(new ReferencedFunction({.first = &in.string(r.firstIndex),
                                             .second = &in.string(r.secondIndex),
                                             .number = r.number,
                                             .v1 = r.values[0],
                                             .v2 = r.values[1],
                                             .v3 = r.values[2],
                                             .v4 = r.values[3],
                                             .v5 = r.values[4],
                                             .v6 = r.values[5],
                                             .unsignedValue = r.unsignedValue,
                                             .flag = r.flag}));
}

ReferencedBufferpool* buildBufferpool(QLStream& in) {
    sqlnx_buffpool_rec_type r;
    in >> r;
    auto* bp = planOwned(new ReferencedBufferpool);
    bp->name = in.newString(r.nameIndex);
    bp->second = in.newString(r.secondIndex);
    bp->integer1 = r.integer1;
    bp->integer2 = r.integer2;
    bp->integer3 = r.integer3;
    return bp;
}

// Reads `count` records of `type`, each introduced by the header in hand,
// into objects of the class named `what`; false (and "SNAPSHOT_CORRUPTED")
// when a header of another type comes, or when the bytes end before the
// count is reached.
template <class Build>
bool readObjects(QLStream& in, sqlnx_rec_header& header, std::uint32_t count, std::uint16_t type,
                 const char* what, QLSequence& into, jdbcCorvaneAnchor& anchor, Build build) {
    // The Reading scope names this record type and class for any damage reported inside the loop.
    QLStream::Reading reading(in, type, what);
    for (std::uint32_t i = 0; i < count; ++i) {
        // For the second of three table spaces, recordTypeName(0x2002) and hexType give "table
        // space record (0x2002) 2 of 3".
        const std::string which = std::string(recordTypeName(type)) + " (" + hexType(type) + ") " +
                                  std::to_string(i + 1) + " of " + std::to_string(count);
        // A failed previous header read, whether the caller's or the last iteration's, means the
        // header in hand is stale. The fault is then reported at the point where the bytes ran
        // out.
        if (in.failed()) {
            in.damaged(anchor, in.failedAt(), "the snapshot ends before " + which);
            return false;
        }
        // The offset reported is the start of the mismatched header, taken from headerAt().
        if (header.type != type) {
            in.damaged(anchor, in.headerAt(), which + " expected, found " + hexType(header.type));
            return false;
        }
        // The header was read but no bytes are left for the record body.
        if (in.exhausted()) {
            in.damaged(anchor, in.position(), "the snapshot ends inside " + which);
            return false;
        }
        // build reads the body, and then the next header is read. On return, header holds the one
        // that follows the group, which the next readObjects call checks. With a count of 0 the
        // loop is skipped and the header is passed on unchanged.
        into.add(build(in));
        in >> header;
    }
    return true;
}

}  // namespace

// All pointer out-parameters are written through without checks, so none of them may be null.
QLStream::QLStream(std::iostream& stream, QLSequence& refFunctions, QLSequence& refTablespaces,
                   QLSequence& refBufferpools, int* dbHeap, double* commSpeed,
                   DString* machineClass, int* queryDegree, char* headerFlag,
                   jdbcCorvaneAnchor& anchor)
    : QLStream(stream) {
    // Every exit of the constructor is paired with qorTraceExit at its end, with -1 when an object
    // group failed.
    qorTraceEntry(kTraceStream, kProbeStreamCtor);
    sqlnx_explain_header_rec h;
    {
        // Type 0 is used for the explain header because no record type applies before the first
        // record header.
        Reading reading(*this, 0, "sqlnx_explain_header_rec");
        *this >> h;
        // A header cut short reaches no anchor; what is read after it fails.
        if (failed()) noteDamage(failedAt(), "the snapshot ends inside its explain header");
    }
    *dbHeap = h.dbHeap;
    *commSpeed = h.commSpeed;
    *queryDegree = h.queryDegree;
    *headerFlag = static_cast<char>(h.flag);

    // The table's first entry is an empty DString, so the string records added below come after
    // it.
    addString(new DString(""));
    sqlnx_rec_header header;
    *this >> header;
    // A read that fails leaves the header as it was: stop at the end of the
    // bytes instead of taking the stale header again.
    while (header.type == kRecString && !failed()) {
        Reading reading(*this, kRecString, "string record");
        // If getString fails, the loop breaks before another header is read, leaving the failed
        // stream for readObjects to report.
        addString(getString(anchor));
        if (failed()) break;
        *this >> header;
    }

    *machineClass = string(h.machineClassIndex);
    // The machine class and version are indexes into the string table, so they can only be
    // resolved once all string records have been read. The version must be set before any reader
    // calls versionBefore or versionAtLeast.
    setMachineClass(string(h.machineClassIndex));
    setVersion(string(h.versionIndex));

    // The && chain stops at the first failing group, so a broken table-space record leaves the
    // function and buffer-pool sequences empty.
    bool ok = readObjects(*this, header, h.tablespaceCount, kRecTablespace, "ReferencedTablespace",
                          refTablespaces, anchor, buildTablespace) &&
              readObjects(*this, header, h.functionCount, kRecFunction, "ReferencedFunction",
                          refFunctions, anchor, buildFunction) &&
              readObjects(*this, header, h.bufferpoolCount, kRecBufferpool, "ReferencedBufferpool",
                          refBufferpools, anchor, buildBufferpool);
    // Step back so that the operator walk reads the header in hand again.
    if (ok && !failed()) seekg(-static_cast<long>(kRecordHeaderBytes), std::ios_base::cur, anchor);
    // 0 is reported only when all three groups were read; an earlier header failure alone still
    // reports 0.
    qorTraceExit(kTraceStream, kProbeStreamCtor, ok ? 0 : -1);
}

// The record is read whether or not the stream has already failed, and the object is made with new
// rather than planOwned.
void create_TableFunc_Object(QLStream& in, Referenced_TFunction** function) {
    sqlnx_tablefunc_rec_type r;
    in >> r;
    *function = new Referenced_TFunction(0, in.string(r.schemaIndex), in.string(r.nameIndex));
}
