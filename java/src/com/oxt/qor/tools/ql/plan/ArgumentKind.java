package com.oxt.qor.tools.ql.plan;

/**
 * How an operator's input argument is encoded. The integer kinds name the
 * width and signedness of the value; all but {@link #I64} travel as four
 * bytes and are checked to hold a value of their width.
 */
public enum ArgumentKind {
    /** An unsigned 8-bit integer. */
    U8("u8"),
    /** A signed 8-bit integer. */
    I8("i8"),
    /** An unsigned 16-bit integer. */
    U16("u16"),
    /** A signed 16-bit integer. */
    I16("i16"),
    /** An unsigned 32-bit integer. */
    U32("u32"),
    /** A signed 32-bit integer. */
    I32("i32"),
    /** A signed 64-bit integer. */
    I64("i64"),
    /** A text. */
    TEXT("text"),
    /** A text that may be absent; then it is empty. */
    OPTIONAL_TEXT("optional text"),
    /** A number with a fraction. */
    NUMBER("number"),
    /** A list of names. */
    NAMES("names"),
    /** A list of {@link Predicate}s. */
    PREDICATES("predicates"),
    /** A list of {@link StartStopPredicate}s. */
    START_STOP_PREDICATES("start/stop predicates"),
    /** A list of {@link OrderColumn}s. */
    ORDER_COLUMNS("order columns"),
    /** A list of {@link Dependency}s. */
    DEPENDENCIES("dependencies"),
    /** A list of {@link KeyColumn}s. */
    KEY_COLUMNS("key columns");

    private final String description;

    ArgumentKind(String description) {
        this.description = description;
    }

    /**
     * Whether the argument is an integer ({@link Argument#integer()}).
     *
     * @return true for the kinds U8 to I64
     */
    public boolean isInteger() {
        return ordinal() <= I64.ordinal();
    }

    /**
     * Whether the argument is a list.
     *
     * @return true for the kinds NAMES to KEY_COLUMNS
     */
    public boolean isList() {
        return ordinal() >= NAMES.ordinal();
    }

    /**
     * The kind's name in messages.
     *
     * @return a short lower-case name, such as "start/stop predicates"
     */
    public String description() {
        return description;
    }
}
