package com.oxt.qor.tools.ql.plan;

import java.util.ArrayList;
import java.util.List;

/** Decodes the records of both arrays; each method reads one record or list. */
final class PlanDecoder {
    // Smallest sizes of the sub-records (length field and empty texts).
    private static final int PREDICATE_MIN = 16;
    private static final int START_STOP_MIN = 32;
    private static final int ORDER_COLUMN_MIN = 16;
    private static final int KEY_COLUMN_MIN = 12;
    private static final int KEY_PROPERTY_MIN = 16;
    private static final int DEPENDENCY_MIN = 12;
    private static final int BUFFER_POOL_USAGE_MIN = 12;
    private static final int DISTRIBUTION_MIN = 17;
    private static final int PAIR_BYTES = 16;

    /** Decodes one entry of a list. */
    private interface One<T> {
        T read(ArrayReader r) throws PlanFormatException;
    }

    private PlanDecoder() {
    }

    // ---- Lists ----

    /** A count, then that many entries, each taking at least minBytes. */
    private static <T> List<T> list(ArrayReader r, int minBytes, String what, One<T> one)
        throws PlanFormatException {
        r.enter(what);
        try {
            int n = r.count(minBytes, "count");
            List<T> out = new ArrayList<>(n);
            for (int k = 0; k < n; k++) {
                r.enter("entry[" + k + "]");
                try {
                    out.add(one.read(r));
                } finally {
                    r.leave();
                }
            }
            return out;
        } finally {
            r.leave();
        }
    }

    /** Records back to back filling a region of the announced number of bytes. */
    private static <T> List<T> region(ArrayReader r, long bytes, String what, String entry,
                                      One<T> one) throws PlanFormatException {
        r.enter(what);
        try {
            ArrayReader.Frame f = r.beginRegion(bytes);
            List<T> out = new ArrayList<>();
            for (int k = 0; !r.atEnd(f); k++) {
                r.enter(entry + "[" + k + "]");
                try {
                    out.add(one.read(r));
                } finally {
                    r.leave();
                }
            }
            r.end(f);
            return out;
        } finally {
            r.leave();
        }
    }

    private static List<String> names(ArrayReader r, String what) throws PlanFormatException {
        return list(r, 4, what, rr -> rr.text("name"));
    }

    // ---- Operator sub-records ----

    private static Predicate predicate(ArrayReader r) throws PlanFormatException {
        ArrayReader.Frame f = r.beginSized();
        Predicate p = new Predicate(r.i32("number"), r.number("selectivity"), r.text("text"));
        r.end(f);
        return p;
    }

    private static StartStopPredicate startStop(ArrayReader r) throws PlanFormatException {
        ArrayReader.Frame f = r.beginSized();
        StartStopPredicate p = new StartStopPredicate(r.i32("number"), r.text("text1"),
            r.i32("value2"), r.number("selectivity"), r.text("text2"), r.text("text3"),
            r.text("text4"));
        r.end(f);
        return p;
    }

    private static OrderColumn orderColumn(ArrayReader r) throws PlanFormatException {
        ArrayReader.Frame f = r.beginSized();
        int number = r.i32("column number");
        String name = r.text("name");
        int at = r.position();
        String text = r.text("direction");
        SortDirection direction = SortDirection.fromText(text);
        if (direction == null) {
            throw r.failAt(at, "direction \"" + text + "\" is none of Asc, Desc, None");
        }
        r.end(f);
        return new OrderColumn(number, name, direction);
    }

    private static KeyColumn keyColumn(ArrayReader r) throws PlanFormatException {
        ArrayReader.Frame f = r.beginSized();
        KeyColumn c = new KeyColumn(r.i32("number"), r.text("name"));
        r.end(f);
        return c;
    }

    private static KeyProperty keyProperty(ArrayReader r) throws PlanFormatException {
        ArrayReader.Frame f = r.beginSized();
        KeyProperty k = new KeyProperty(r.u32("key column number"), r.i32("column number"),
                                        r.text("column name"));
        r.end(f);
        return k;
    }

    private static Dependency dependency(ArrayReader r) throws PlanFormatException {
        ArrayReader.Frame f = r.beginSized();
        Dependency d = new Dependency(r.text("text1"), r.text("text2"));
        r.end(f);
        return d;
    }

    private static BufferPoolUsage bufferPoolUsage(ArrayReader r) throws PlanFormatException {
        ArrayReader.Frame f = r.beginSized();
        BufferPoolUsage b = new BufferPoolUsage(r.i32("value1"), r.i32("value2"));
        r.end(f);
        return b;
    }

    private static List<Predicate> predicates(ArrayReader r, String what)
        throws PlanFormatException {
        return list(r, PREDICATE_MIN, what, PlanDecoder::predicate);
    }

    private static List<OrderColumn> orderColumns(ArrayReader r, String what)
        throws PlanFormatException {
        return list(r, ORDER_COLUMN_MIN, what, PlanDecoder::orderColumn);
    }

    private static List<Dependency> dependencies(ArrayReader r, String what)
        throws PlanFormatException {
        return list(r, DEPENDENCY_MIN, what, PlanDecoder::dependency);
    }

    // ---- Operator record parts ----

    private static Cost cost(ArrayReader r) throws PlanFormatException {
        r.enter("cost");
        try {
            ArrayReader.Frame f = r.beginSized();
            Cost c = new Cost(r.number("total cost"), r.number("cpu cost"), r.number("io cost"),
                r.number("value4"), r.number("extra1"), r.number("extra2"), r.number("value5"),
                r.number("value6"), r.number("value7"), r.number("djCost1"), r.number("djCost2"));
            r.end(f);
            return c;
        } finally {
            r.leave();
        }
    }

    private static Property property(ArrayReader r) throws PlanFormatException {
        r.enter("property");
        try {
            ArrayReader.Frame f = r.beginSized();
            Property p = new Property(r.number("cardinality"), r.number("float2"),
                r.number("float1"), r.i32("int1"), r.i32("int2"), r.i32("int3"), r.i32("int4"),
                (int) r.widened(ArgumentKind.I16, "short1"), names(r, "table names"),
                names(r, "column names"), orderColumns(r, "order columns"),
                predicates(r, "predicates"), names(r, "second column names"),
                dependencies(r, "dependencies"),
                list(r, KEY_PROPERTY_MIN, "key properties", PlanDecoder::keyProperty),
                list(r, BUFFER_POOL_USAGE_MIN, "buffer pools used", PlanDecoder::bufferPoolUsage));
            r.end(f);
            return p;
        } finally {
            r.leave();
        }
    }

    private static Argument argument(ArrayReader r, OperatorLayouts.Entry e)
        throws PlanFormatException {
        r.enter(e.name());
        try {
            ArgumentKind kind = e.kind();
            switch (kind) {
                case U8:
                case I8:
                case U16:
                case I16:
                case U32:
                case I32:
                    return Argument.ofInteger(e.name(), kind, r.widened(kind, "value"));
                case I64:
                    return Argument.ofInteger(e.name(), kind, r.i64("value"));
                case TEXT:
                case OPTIONAL_TEXT:
                    return Argument.ofText(e.name(), kind, r.text("text"));
                case NUMBER:
                    return Argument.ofNumber(e.name(), r.number("number"));
                case NAMES:
                    return Argument.ofList(e.name(), kind, names(r, "names"));
                case PREDICATES:
                    return Argument.ofList(e.name(), kind, predicates(r, "predicates"));
                case START_STOP_PREDICATES:
                    return Argument.ofList(e.name(), kind,
                        list(r, START_STOP_MIN, "start/stop predicates", PlanDecoder::startStop));
                case ORDER_COLUMNS:
                    return Argument.ofList(e.name(), kind, orderColumns(r, "order columns"));
                case DEPENDENCIES:
                    return Argument.ofList(e.name(), kind, dependencies(r, "dependencies"));
                case KEY_COLUMNS:
                    return Argument.ofList(e.name(), kind,
                        list(r, KEY_COLUMN_MIN, "key columns", PlanDecoder::keyColumn));
                default:
                    throw r.fail("unknown argument kind");
            }
        } finally {
            r.leave();
        }
    }

    private static OperatorNode operator(ArrayReader r, Node.Common common)
        throws PlanFormatException {
        OperatorLayouts.Layout layout = OperatorLayouts.of(common.name);
        if (layout == null) {
            throw r.fail("\"" + common.name + "\" is not the name of an operator");
        }
        Cost cost = cost(r);
        Property property = property(r);
        List<Argument> arguments = new ArrayList<>();
        if (layout.hasInputArguments()) {
            r.enter("input arguments");
            try {
                ArrayReader.Frame f = r.beginSized();
                for (OperatorLayouts.Entry e : layout.entries()) {
                    arguments.add(argument(r, e));
                }
                r.end(f);
            } finally {
                r.leave();
            }
        }
        r.zeros(4, "closing bytes");
        return new OperatorNode(common, cost, property, layout.hasInputArguments(), arguments);
    }

    // ---- Table record parts ----

    private static TableStatistics tableStatistics(ArrayReader r) throws PlanFormatException {
        r.enter("table statistics");
        try {
            ArrayReader.Frame f = r.beginSized();
            TableStatistics s = new TableStatistics(r.text("tableName"), r.text("tableCreator"),
                r.text("createTime"), r.text("statsTime"), r.text("tablespace"),
                r.text("indexTablespace"), r.text("longTablespace"), r.i64("npages"),
                r.i64("fpages"), r.i64("card"), r.i32("colcount"), r.i64("overflow"),
                (int) r.widened(ArgumentKind.U8, "defaultStatsFlag"), r.u8("tableByte2"),
                r.i64("activeBlocks"), r.u32("tableValue1"), r.i32("tableValue2"),
                r.number("tableDouble1"), r.number("tableDouble2"),
                (int) r.widened(ArgumentKind.I16, "tableShort1"), r.text("tableText1"));
            r.end(f);
            return s;
        } finally {
            r.leave();
        }
    }

    private static ColumnStatistics columnStatistics(ArrayReader r) throws PlanFormatException {
        r.enter("column statistics");
        try {
            ArrayReader.Frame f = r.beginSized();
            ColumnStatistics s = new ColumnStatistics(r.text("name"), r.i64("colcard"),
                (int) r.widened(ArgumentKind.U16, "colno"), r.text("typeSchema"),
                r.text("typeName"), r.i32("length"), (int) r.widened(ArgumentKind.I16, "scale"),
                r.i32("avgcollen"), r.i32("nmostfreq"), r.i32("nquantiles"),
                r.text("high2key"), r.text("low2key"),
                (int) r.widened(ArgumentKind.I16, "partitionKeySeq"),
                (int) r.widened(ArgumentKind.I16, "subCount"),
                (int) r.widened(ArgumentKind.I16, "subDelimitedLength"));
            r.end(f);
            return s;
        } finally {
            r.leave();
        }
    }

    private static DistributionValue distributionValue(ArrayReader r) throws PlanFormatException {
        ArrayReader.Frame f = r.beginSized();
        DistributionValue d = new DistributionValue(r.u8("kind"), r.i64("count"),
                                                    r.text("value"));
        r.end(f);
        return d;
    }

    private static Column column(ArrayReader r) throws PlanFormatException {
        ArrayReader.Frame f = r.beginSized();
        Column c = new Column(columnStatistics(r),
            list(r, DISTRIBUTION_MIN, "distribution values", PlanDecoder::distributionValue));
        r.end(f);
        return c;
    }

    private static List<IndexPair> pairs(ArrayReader r, String what) throws PlanFormatException {
        return list(r, PAIR_BYTES, what, rr -> new IndexPair(rr.i64("first"), rr.i64("second")));
    }

    private static Index index(ArrayReader r) throws PlanFormatException {
        ArrayReader.Frame f = r.beginSized();
        String name = r.text("indexName");
        String creator = r.text("indexCreator");
        long emptyText = r.u32("empty text");
        if (emptyText != 0) {
            throw r.failAt(r.position() - 4, "the empty text has length " + emptyText
                                             + ", not 0");
        }
        String createTime = r.text("createTime");
        String statsTime = r.text("statsTime");
        int a9 = r.i32("a9");
        double a29 = r.number("a29");
        long a5 = r.i64("a5");
        int a6 = r.i32("a6");
        long a7 = r.i64("a7");
        long a14 = r.i64("a14");
        long a15 = r.i64("a15");
        long a16 = r.i64("a16");
        long a8 = r.i64("a8");
        int uniqueRule = r.u8("uniqueRule");
        int a4 = r.i32("a4");
        int converted = r.u8("convertedUnique");
        if (converted != 'Y' && converted != 'N') {
            throw r.failAt(r.position() - 1, "convertedUnique is byte " + converted
                                             + ", neither 'Y' nor 'N'");
        }
        long a13 = r.i64("a13");
        long a33 = r.u32("a33 flag");
        if (a33 > 1) {
            throw r.failAt(r.position() - 4, "a33 flag is " + a33 + ", neither 0 nor 1");
        }
        List<IndexPair> first = pairs(r, "first pair list");
        List<IndexPair> second = pairs(r, "second pair list");
        List<Double> a17to22 = new ArrayList<>(6);
        for (int k = 17; k <= 22; k++) {
            a17to22.add(r.number("a" + k));
        }
        Index x = new Index(name, creator, createTime, statsTime, a9, a29, a5, a6, a7, a14, a15,
            a16, a8, uniqueRule, a4, converted == 'Y', a13, a33 == 1, first, second, a17to22,
            r.i64("a23"), r.i64("a24"), r.i64("a25"), r.i32("a26"), r.number("a27"),
            r.number("a28"));
        r.zeros(1, "closing byte");
        r.end(f);
        return x;
    }

    private static TableNode table(ArrayReader r, Node.Common common) throws PlanFormatException {
        TableStatistics statistics = tableStatistics(r);
        List<Column> columns = region(r, r.u32("column bytes"), "columns", "column",
                                      PlanDecoder::column);
        List<Index> indexes = region(r, r.u32("index bytes"), "indexes", "index",
                                     PlanDecoder::index);
        r.zeros(4, "closing bytes");
        return new TableNode(common, statistics, columns, indexes);
    }

    // ---- Node records ----

    /** One node record at the reader's position. */
    static Node node(ArrayReader r, int number) throws PlanFormatException {
        Node.Common common = new Node.Common();
        common.offset = r.position();
        r.enter("node record[" + number + "]");
        try {
            ArrayReader.Frame f = r.beginSized();
            common.recordSize = f.end - common.offset;
            NodeType type = NodeType.fromCode(r.u8("node type"));
            if (type == null) {
                throw r.failAt(common.offset + 4, "unknown node type byte "
                                                  + (r.data()[common.offset + 4] & 0xFF));
            }
            common.id = id(r, "node id");
            if (common.id == 0) {
                throw r.failAt(r.position() - 4, "node id 0");
            }
            common.parentId = id(r, "parent id");
            common.name = r.text("name");
            int children = r.count(4, "child count");
            for (int k = 0; k < children; k++) {
                common.childIds.add(id(r, "child id"));
            }
            Node n;
            r.enter(describe(type) + " \"" + common.name + "\"");
            try {
                switch (type) {
                    case OPERATOR:
                        n = operator(r, common);
                        break;
                    case TABLE:
                        n = table(r, common);
                        break;
                    case INDEX: {
                        String tableName = r.text("table name");
                        String tableCreator = r.text("table creator");
                        r.zeros(4, "closing bytes");
                        n = new IndexNode(common, tableName, tableCreator);
                        break;
                    }
                    default: {
                        String functionName = r.text("function name");
                        String schema = r.text("schema");
                        r.zeros(4, "closing bytes");
                        n = new TableFunctionNode(common, functionName, schema);
                        break;
                    }
                }
            } finally {
                r.leave();
            }
            r.end(f);
            return n;
        } finally {
            r.leave();
        }
    }

    private static int id(ArrayReader r, String what) throws PlanFormatException {
        long v = r.u32(what);
        if (v > Integer.MAX_VALUE) {
            throw r.failAt(r.position() - 4, what + " " + v + " is out of range");
        }
        return (int) v;
    }

    private static String describe(NodeType type) {
        switch (type) {
            case OPERATOR:
                return "operator";
            case TABLE:
                return "table";
            case INDEX:
                return "index";
            default:
                return "table function";
        }
    }

    // ---- Global information block ----

    private static Tablespace tablespace(ArrayReader r) throws PlanFormatException {
        ArrayReader.Frame f = r.beginSized();
        Tablespace t = new Tablespace(r.text("name"), r.u8("flag"), r.i32("first integer"),
            r.i32("second integer"), r.number("first value"), r.number("second value"));
        r.end(f);
        return t;
    }

    private static Function function(ArrayReader r) throws PlanFormatException {
        ArrayReader.Frame f = r.beginSized();
        String first = r.text("first string");
        String second = r.text("second string");
        int number = r.decimal("function number");
        List<Double> values = new ArrayList<>(6);
        for (int k = 0; k < 6; k++) {
            values.add(r.number("value"));
        }
        long unsignedValue = Integer.toUnsignedLong(r.decimal("unsigned value"));
        Function fn = new Function(first, second, number, values, unsignedValue, r.u8("flag"));
        r.end(f);
        return fn;
    }

    private static Bufferpool bufferpool(ArrayReader r) throws PlanFormatException {
        ArrayReader.Frame f = r.beginSized();
        Bufferpool b = new Bufferpool(r.text("name"), r.text("second string"),
            r.i32("first integer"), r.i32("second integer"), r.i32("third integer"));
        r.end(f);
        return b;
    }

    /** The global information block; fills the three object lists. */
    static Header global(ArrayReader r, List<Tablespace> tablespaces, List<Function> functions,
                         List<Bufferpool> bufferpools) throws PlanFormatException {
        long byteCount = r.u32("byte count");
        if (byteCount != r.size() - 4) {
            throw r.failAt(0, "byte count " + byteCount + " does not match the "
                              + (r.size() - 4) + " bytes that follow it");
        }
        String machineClass = r.text("machine class");
        int queryDegree = r.decimal("query degree");
        int databaseHeap = r.decimal("database heap");
        double communicationSpeed = r.number("communication speed");
        long environmentSwitch = r.u32("environment switch");
        if (environmentSwitch > 1) {
            throw r.failAt(r.position() - 4, "environment switch is " + environmentSwitch
                                             + ", neither 0 nor 1");
        }
        int headerFlag = (int) r.widened(ArgumentKind.I8, "header flag");
        long t = r.u32("table-space bytes");
        tablespaces.addAll(region(r, t, "table spaces", "table space", PlanDecoder::tablespace));
        long f = r.u32("function bytes");
        functions.addAll(region(r, f, "functions", "function", PlanDecoder::function));
        long b = r.u32("buffer-pool bytes");
        bufferpools.addAll(region(r, b, "buffer pools", "buffer pool", PlanDecoder::bufferpool));
        // The block ends with as many zero bytes as the object records took.
        long fill = t + f + b;
        if (r.left() != fill) {
            throw r.fail("zero fill: " + fill + " bytes expected after the records, " + r.left()
                         + " found");
        }
        r.zeros((int) fill, "zero fill");
        return new Header(machineClass, queryDegree, databaseHeap, communicationSpeed,
                          environmentSwitch == 1, headerFlag);
    }
}
