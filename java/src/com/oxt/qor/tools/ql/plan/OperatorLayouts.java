package com.oxt.qor.tools.ql.plan;

import static com.oxt.qor.tools.ql.plan.ArgumentKind.DEPENDENCIES;
import static com.oxt.qor.tools.ql.plan.ArgumentKind.I16;
import static com.oxt.qor.tools.ql.plan.ArgumentKind.I32;
import static com.oxt.qor.tools.ql.plan.ArgumentKind.I64;
import static com.oxt.qor.tools.ql.plan.ArgumentKind.I8;
import static com.oxt.qor.tools.ql.plan.ArgumentKind.KEY_COLUMNS;
import static com.oxt.qor.tools.ql.plan.ArgumentKind.NAMES;
import static com.oxt.qor.tools.ql.plan.ArgumentKind.NUMBER;
import static com.oxt.qor.tools.ql.plan.ArgumentKind.OPTIONAL_TEXT;
import static com.oxt.qor.tools.ql.plan.ArgumentKind.ORDER_COLUMNS;
import static com.oxt.qor.tools.ql.plan.ArgumentKind.PREDICATES;
import static com.oxt.qor.tools.ql.plan.ArgumentKind.START_STOP_PREDICATES;
import static com.oxt.qor.tools.ql.plan.ArgumentKind.TEXT;
import static com.oxt.qor.tools.ql.plan.ArgumentKind.U16;
import static com.oxt.qor.tools.ql.plan.ArgumentKind.U32;
import static com.oxt.qor.tools.ql.plan.ArgumentKind.U8;

import java.util.HashMap;
import java.util.List;
import java.util.Map;

/**
 * The input-argument layout of every operator type, in the order the fields
 * follow the input-arguments length, by the operator's exact type name.
 */
final class OperatorLayouts {
    /** One argument of a layout. */
    record Entry(String name, ArgumentKind kind) {
    }

    /** The layout of one operator type; null entries: no input-arguments part. */
    record Layout(List<Entry> entries) {
        boolean hasInputArguments() {
            return entries != null;
        }
    }

    private static final Map<String, Layout> LAYOUTS = new HashMap<>();

    private OperatorLayouts() {
    }

    private static void with(String name, Object... pairs) {
        Entry[] entries = new Entry[pairs.length / 2];
        for (int i = 0; i < entries.length; i++) {
            entries[i] = new Entry((String) pairs[2 * i], (ArgumentKind) pairs[2 * i + 1]);
        }
        LAYOUTS.put(name, new Layout(List.of(entries)));
    }

    private static void without(String name) {
        LAYOUTS.put(name, new Layout(null));
    }

    static {
        with("RETURN", "a1", OPTIONAL_TEXT, "a2", OPTIONAL_TEXT, "a3", OPTIONAL_TEXT);
        with("PIPE  ", "a1", U8, "a2", TEXT);
        with("CMPEXP", "a1", DEPENDENCIES);
        with("TBSCAN", "a1", TEXT, "a2", TEXT, "a4", U8, "a7", I16, "a8", I16, "a9", I8,
             "a10", I64, "a11", U16, "a12", U16, "a13", I32, "a14", U8, "a15", U8, "a16", I16,
             "a18", I16, "a19", U32, "a20", U8, "a21", TEXT, "a3", NAMES, "a5", PREDICATES,
             "a6", PREDICATES, "a17", PREDICATES);
        with("NLJOIN", "a2", U8, "a4", U16, "a5", I64, "a6", I64, "a1", DEPENDENCIES,
             "a3", PREDICATES);
        with("IXSCAN", "a1", TEXT, "a2", TEXT, "a8", I16, "a9", I16, "a10", I8, "a11", I64,
             "a12", U16, "a13", U16, "a14", I32, "a15", U8, "a16", U8, "a17", U8, "a18", I16,
             "a19", I16, "a20", U32, "a21", U8, "a22", TEXT, "a3", NAMES, "a4", PREDICATES,
             "a5", PREDICATES, "a6", START_STOP_PREDICATES, "a7", START_STOP_PREDICATES);
        with("EISCAN", "a1", TEXT, "a2", TEXT, "a8", I16, "a9", I16, "a10", I8, "a11", I64,
             "a12", U16, "a13", U16, "a14", I32, "a15", U8, "a16", U8, "a17", U8,
             "a18", OPTIONAL_TEXT, "a19", I16, "a20", I16, "a21", U32, "a22", U8, "a23", TEXT,
             "a3", NAMES, "a4", PREDICATES, "a5", PREDICATES, "a6", START_STOP_PREDICATES,
             "a7", START_STOP_PREDICATES);
        with("MSJOIN", "a6", U8, "a7", U16, "a8", U32, "a1", PREDICATES, "a2", PREDICATES,
             "a3", ORDER_COLUMNS, "a4", ORDER_COLUMNS, "a5", DEPENDENCIES);
        with("HSJOIN", "a3", U8, "a5", U16, "a4", U32, "a6", U32, "a1", PREDICATES,
             "a2", PREDICATES);
        with("SHIP", "a1", OPTIONAL_TEXT, "a2", OPTIONAL_TEXT, "a3", OPTIONAL_TEXT,
             "a4", OPTIONAL_TEXT, "a5", I32, "a6", I32);
        with("RQUERY", "a1", OPTIONAL_TEXT, "a2", OPTIONAL_TEXT, "a3", OPTIONAL_TEXT,
             "a4", I32, "a5", I32);
        with("TQUEUE", "a1", U8, "a2", U8, "a3", U8, "a4", U16, "a5", U16, "a6", U16,
             "a7", I32, "a8", U32, "a10", U16, "a9", U32, "a12", ORDER_COLUMNS, "a11", NAMES);
        with("TEMP  ", "a1", I32, "a2", I32, "a3", U8, "a4", U8, "a5", U32, "a6", NAMES);
        with("FETCH ", "a1", TEXT, "a9", TEXT, "a5", I32, "a6", I16, "a7", I16, "a8", I32,
             "a10", I64, "a11", U8, "a12", U8, "a13", I16, "a15", I16, "a2", NAMES,
             "a3", PREDICATES, "a4", PREDICATES, "a14", PREDICATES);
        with("FILTER", "a1", PREDICATES, "a2", PREDICATES);
        with("GRPBY ", "a1", U32, "a2", I32, "a3", I32, "a4", U16, "a5", DEPENDENCIES,
             "a6", KEY_COLUMNS);
        with("RIDSCN", "a1", I64);
        without("IXAND");
        without("UNION ");
        with("SORT  ", "a1", I32, "a2", I32, "a3", U16, "a4", U16, "a5", U16, "a6", I64,
             "a7", I32, "a12", NUMBER, "a8", U8, "a9", U32, "a10", ORDER_COLUMNS, "a11", NAMES);
        with("INSERT", "a1", TEXT);
        with("UNIQUE", "a1", KEY_COLUMNS);
        with("UPDATE", "a1", TEXT);
        with("DELETE", "a1", TEXT);
        with("RPD", "a1", OPTIONAL_TEXT);
        // a9 is the text its constructor formatted (six significant digits).
        with("XISCAN", "a1", TEXT, "a2", TEXT, "a3", TEXT, "a8", U32, "a9", TEXT, "a10", I16,
             "a11", I16, "a12", I16, "a13", U8, "a14", I16, "a4", NAMES, "a5", PREDICATES,
             "a6", START_STOP_PREDICATES, "a7", START_STOP_PREDICATES);
        without("XANDOR");
        with("XSCAN", "a1", TEXT, "a2", TEXT, "a3", NAMES, "a4", NAMES, "a5", PREDICATES);
    }

    /** The layout of the operator with this exact type name, or null. */
    static Layout of(String operatorName) {
        return LAYOUTS.get(operatorName);
    }
}
