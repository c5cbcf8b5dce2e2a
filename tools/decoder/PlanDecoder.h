// Decoder of the two arrays a plan request returns to the viewer: the global
// information block and the concatenated flat node records. It reads them as
// the viewer does, from their byte layouts alone, and turns them into plain
// structs. It depends on the C++ standard library only.
//
// Encoding of both arrays: integers little-endian; texts as a 4-byte length
// L = 2n followed by L bytes of UCS-2 code units, most significant byte first
// (trailing zero units are padding and are dropped); fractional numbers as
// "%.10f" text, which stays text here (parseNumber() turns one into a double).
// Texts are returned in UTF-8; a surrogate pair becomes one character and an
// unpaired surrogate becomes U+FFFD.
//
// Strictness: every read is checked against the array and, inside a record,
// against the record's own length field; every length field must match the
// bytes its fields take, every closing zero byte must be zero, and a field
// that the writer widened from 8 or 16 bits must hold a value of that width.
// Anything else is a malformed array.
//
// Errors: the decode functions never throw (they are noexcept; even running
// out of memory is reported as an error). They return a DecodeResult; on
// failure it carries a message naming the record and field and the byte
// offset where decoding stopped, and the output argument is left unchanged.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qorplan {

// ---- Outcome -------------------------------------------------------------------

struct DecodeResult {
    bool ok = false;
    std::string error;       // empty when ok
    std::size_t offset = 0;  // byte offset in the array where decoding stopped
    explicit operator bool() const { return ok; }
};

// ---- Sub-records listed by operators ----------------------------------------------

struct Predicate {
    std::int32_t number = 0;
    std::string selectivity;  // "%.10f"
    std::string text;
};

struct StartStopPredicate {
    std::int32_t number = 0;
    std::string text1;
    std::int32_t value2 = 0;
    std::string selectivity;  // "%.10f"
    std::string text2;
    std::string text3;
    std::string text4;
};

struct OrderColumn {
    std::int32_t number = 0;
    std::string name;
    std::string direction;  // "Asc", "Desc" or "None"
};

struct KeyColumn {
    std::int32_t number = 0;
    std::string name;
};

struct KeyProperty {
    std::uint32_t keyColNum = 0;
    std::int32_t colNumber = 0;
    std::string colName;
};

struct Dependency {
    std::string text1;
    std::string text2;
};

struct BufferPoolUsage {
    std::int32_t value1 = 0;
    std::int32_t value2 = 0;
};

// ---- Operators ---------------------------------------------------------------------

// The eleven numbers of an operator's cost, as "%.10f" texts, in record order.
struct Cost {
    std::string total;
    std::string cpu;
    std::string io;
    std::string value4;
    std::string extra1;
    std::string extra2;
    std::string value5;
    std::string value6;
    std::string value7;
    std::string djCost1;
    std::string djCost2;
};

struct Property {
    std::string cardinality;  // "%.10f"
    std::string float2;       // "%.10f"
    std::string float1;       // "%.10f"
    std::int32_t int1 = 0;
    std::int32_t int2 = 0;
    std::int32_t int3 = 0;
    std::int32_t int4 = 0;
    std::int32_t short1 = 0;  // a 16-bit value
    std::vector<std::string> tableNames;
    std::vector<std::string> columnNames;
    std::vector<OrderColumn> orderColumns;
    std::vector<Predicate> predicates;
    std::vector<std::string> columnNames2;
    std::vector<Dependency> dependencies;
    std::vector<KeyProperty> keyProperties;
    std::vector<BufferPoolUsage> bufferPoolsUsed;
};

// How one input argument is encoded. The integer kinds name the width and
// signedness the writer had (all but I64 travel as 4 bytes).
enum class ArgKind {
    U8, I8, U16, I16, U32, I32,  // 4 bytes, widened by their own signedness
    I64,                         // 8 bytes
    Text,                        // a text
    OptText,                     // a text that may be absent (then empty)
    Number,                      // "%.10f" text
    Names,                       // count, then one text per name
    Predicates,                  // count, then Predicate sub-records
    StartStopPredicates,         // count, then StartStopPredicate sub-records
    OrderColumns,                // count, then OrderColumn sub-records
    Dependencies,                // count, then Dependency sub-records
    KeyColumns,                  // count, then KeyColumn sub-records
};

const char* argKindName(ArgKind kind);

// One input argument of an operator, named by its constructor position
// ("a1", "a2", ...). Only the member that its kind uses is filled.
struct Argument {
    std::string name;
    ArgKind kind = ArgKind::U32;
    std::int64_t integer = 0;  // U8 .. I64
    std::string text;          // Text, OptText, Number
    std::vector<std::string> names;
    std::vector<Predicate> predicates;
    std::vector<StartStopPredicate> startStopPredicates;
    std::vector<OrderColumn> orderColumns;
    std::vector<Dependency> dependencies;
    std::vector<KeyColumn> keyColumns;
};

struct ArgumentLayout {
    const char* name;
    ArgKind kind;
};

// The input-argument layout of the operator with this type name (exact,
// trailing blanks included, e.g. "SORT  "), in record order; null for a name
// that is not an operator of the plan. *hasInputArguments (when given) is set
// to whether the record carries an input-arguments part at all (IXAND, UNION
// and XANDOR do not) and *count to the number of entries.
const ArgumentLayout* operatorArgumentLayout(std::string_view operatorName, std::size_t* count,
                                             bool* hasInputArguments = nullptr);

struct OperatorDetails {
    Cost cost;
    Property property;
    bool hasInputArguments = false;
    std::vector<Argument> inputArguments;  // in record order

    // The argument with this name ("a10"), or null.
    const Argument* argument(std::string_view name) const;
};

// ---- Tables, columns, indexes --------------------------------------------------------

struct TableStatistics {
    std::string tableName;
    std::string tableCreator;
    std::string createTime;
    std::string statsTime;
    std::string tablespace;
    std::string indexTablespace;
    std::string longTablespace;
    std::int64_t npages = 0;
    std::int64_t fpages = 0;
    std::int64_t card = 0;
    std::int32_t colcount = 0;
    std::int64_t overflow = 0;
    std::uint32_t defaultStatsFlag = 0;  // an 8-bit value
    std::uint8_t tableByte2 = 0;
    std::int64_t activeBlocks = 0;
    std::uint32_t tableValue1 = 0;
    std::int32_t tableValue2 = 0;
    std::string tableDouble1;  // "%.10f"
    std::string tableDouble2;  // "%.10f"
    std::int32_t tableShort1 = 0;  // a 16-bit value
    std::string tableText1;
};

struct ColumnStatistics {
    std::string name;
    std::int64_t colcard = 0;
    std::uint32_t colno = 0;  // a 16-bit value
    std::string typeSchema;
    std::string typeName;
    std::int32_t length = 0;
    std::int32_t scale = 0;  // a 16-bit value
    std::int32_t avgcollen = 0;
    std::int32_t nmostfreq = 0;
    std::int32_t nquantiles = 0;
    std::string high2key;
    std::string low2key;
    std::int32_t partitionKeySeq = 0;     // a 16-bit value
    std::int32_t subCount = 0;            // a 16-bit value
    std::int32_t subDelimitedLength = 0;  // a 16-bit value
};

struct DistributionValue {
    std::uint8_t kind = 0;
    std::int64_t count = 0;
    std::string value;
};

struct Column {
    ColumnStatistics statistics;
    std::vector<DistributionValue> distribution;
};

struct IndexPair {
    std::int64_t first = 0;
    std::int64_t second = 0;
};

// An index record inside its table's record; the numbered fields keep the
// numbering of the index statistics (a4 .. a29, a33).
struct Index {
    std::string indexName;
    std::string indexCreator;
    std::string createTime;
    std::string statsTime;
    std::int32_t a9 = 0;
    std::string a29;  // "%.10f"
    std::int64_t a5 = 0;
    std::int32_t a6 = 0;
    std::int64_t a7 = 0;
    std::int64_t a14 = 0;
    std::int64_t a15 = 0;
    std::int64_t a16 = 0;
    std::int64_t a8 = 0;
    std::uint8_t uniqueRule = 0;
    std::int32_t a4 = 0;
    char convertedUnique = 'N';  // 'Y' or 'N'
    std::int64_t a13 = 0;
    bool a33IsOne = false;
    std::vector<IndexPair> firstPairs;
    std::vector<IndexPair> secondPairs;
    std::array<std::string, 6> a17to22;  // "%.10f" each, a17 first
    std::int64_t a23 = 0;
    std::int64_t a24 = 0;
    std::int64_t a25 = 0;
    std::int32_t a26 = 0;
    std::string a27;  // "%.10f"
    std::string a28;  // "%.10f"
    std::size_t recordSize = 0;  // bytes of the whole record, length field included
};

struct TableDetails {
    TableStatistics statistics;
    std::vector<Column> columns;
    std::vector<Index> indexes;
    std::uint32_t columnBytes = 0;  // as written before the column records
    std::uint32_t indexBytes = 0;   // as written before the index records
};

struct IndexNodeDetails {
    std::string tableName;
    std::string tableCreator;
};

struct TableFunctionDetails {
    std::string name;
    std::string schema;
};

// ---- Nodes ---------------------------------------------------------------------------

// One graph node's record. Exactly one of the detail members is set, chosen
// by type: 'O' operator, 'T' table, 'I' index, 'F' table function.
struct Node {
    char type = 0;
    std::uint32_t id = 0;
    std::uint32_t parentId = 0;  // 0 for a node without parent
    std::string name;            // operator names keep their trailing blanks
    std::vector<std::uint32_t> children;
    std::size_t offset = 0;      // where the record starts in the node array
    std::size_t recordSize = 0;  // bytes of the whole record, length field included

    std::optional<OperatorDetails> op;
    std::optional<TableDetails> table;
    std::optional<IndexNodeDetails> index;
    std::optional<TableFunctionDetails> function;
};

// ---- Global information block -------------------------------------------------------

struct Tablespace {
    std::string name;
    std::uint8_t flag = 0;
    std::int32_t integer1 = 0;
    std::int32_t integer2 = 0;
    std::string value1;  // "%.10f"
    std::string value2;  // "%.10f"
};

struct Function {
    std::string first;
    std::string second;
    std::string number;               // "%d" text
    std::array<std::string, 6> values;  // "%.10f" each
    std::string unsignedValue;        // "%d" text
    std::uint8_t flag = 0;
};

struct Bufferpool {
    std::string name;
    std::string second;
    std::int32_t integer1 = 0;
    std::int32_t integer2 = 0;
    std::int32_t integer3 = 0;
};

struct GlobalInfo {
    std::string machineClass;
    std::string queryDegree;  // "%d" text
    std::string dbHeap;       // "%d" text
    std::string commSpeed;    // "%.10f"
    std::uint32_t environmentSwitch = 0;  // 0 or 1
    std::int32_t headerFlag = 0;          // a signed byte
    std::vector<Tablespace> tablespaces;
    std::vector<Function> functions;
    std::vector<Bufferpool> bufferpools;
};

struct Plan {
    GlobalInfo global;
    std::vector<Node> nodes;
};

// ---- Decoding --------------------------------------------------------------------------

// The global information block: exactly `size` bytes (its first field must
// cover the rest), the zero fill at its end included.
DecodeResult decodeGlobalInfo(const void* data, std::size_t size, GlobalInfo& out) noexcept;

// The node array: records back to back, exactly `size` bytes (the array's
// spare zero byte, when the caller has it, is not part of size). An empty
// array gives no nodes.
DecodeResult decodeNodes(const void* data, std::size_t size, std::vector<Node>& out) noexcept;

// Both arrays; the error message says which one failed.
DecodeResult decodePlan(const void* globalInfo, std::size_t globalInfoSize, const void* nodes,
                        std::size_t nodesSize, Plan& out) noexcept;

// ---- Helpers ----------------------------------------------------------------------------

// A "%.10f" (or any plain decimal) text as a double: the whole text must be
// a number ("nan" and "inf" forms are accepted as written by "%f").
std::optional<double> parseNumber(std::string_view text);
// A "%d" text as an integer: the whole text must be a decimal integer.
std::optional<std::int64_t> parseInteger(std::string_view text);

}  // namespace qorplan
