package com.oxt.qor.tools.ql.plan;

import java.util.List;
import java.util.Objects;

/**
 * One input argument of an operator, named by its position in the
 * operator's argument list ("a1", "a2", ...). Which accessor gives its value
 * depends on its {@link #kind()}; the others throw
 * {@link IllegalStateException}.
 */
public final class Argument {
    private final String name;
    private final ArgumentKind kind;
    private final long integer;
    private final String text;
    private final double number;
    private final List<?> list;

    private Argument(String name, ArgumentKind kind, long integer, String text, double number,
                     List<?> list) {
        this.name = name;
        this.kind = kind;
        this.integer = integer;
        this.text = text;
        this.number = number;
        this.list = list;
    }

    static Argument ofInteger(String name, ArgumentKind kind, long value) {
        return new Argument(name, kind, value, null, 0, null);
    }

    static Argument ofText(String name, ArgumentKind kind, String value) {
        return new Argument(name, kind, 0, value, 0, null);
    }

    static Argument ofNumber(String name, double value) {
        return new Argument(name, ArgumentKind.NUMBER, 0, null, value, null);
    }

    static Argument ofList(String name, ArgumentKind kind, List<?> value) {
        return new Argument(name, kind, 0, null, 0, List.copyOf(value));
    }

    /**
     * The argument's name.
     *
     * @return "a1", "a2", ...
     */
    public String name() {
        return name;
    }

    /**
     * How the argument is encoded, and so which accessor gives its value.
     *
     * @return the kind
     */
    public ArgumentKind kind() {
        return kind;
    }

    /**
     * The value of an integer argument, with the sign of its kind (an
     * unsigned 32-bit value is 0 to 2<sup>32</sup> - 1).
     *
     * @return the value
     * @throws IllegalStateException when the argument is not an integer
     */
    public long integer() {
        require(kind.isInteger(), "an integer");
        return integer;
    }

    /**
     * The value of a text argument; an absent optional text is empty.
     *
     * @return the text
     * @throws IllegalStateException when the argument is not a text
     */
    public String text() {
        require(kind == ArgumentKind.TEXT || kind == ArgumentKind.OPTIONAL_TEXT, "a text");
        return text;
    }

    /**
     * The value of a number argument.
     *
     * @return the number
     * @throws IllegalStateException when the argument is not a number
     */
    public double number() {
        require(kind == ArgumentKind.NUMBER, "a number");
        return number;
    }

    /**
     * The names of a list of names.
     *
     * @return the names, in record order
     * @throws IllegalStateException when the argument is not a list of names
     */
    public List<String> names() {
        return listOf(ArgumentKind.NAMES, String.class);
    }

    /**
     * The predicates of a list of predicates.
     *
     * @return the predicates, in record order
     * @throws IllegalStateException when the argument is not a list of predicates
     */
    public List<Predicate> predicates() {
        return listOf(ArgumentKind.PREDICATES, Predicate.class);
    }

    /**
     * The predicates of a list of start or stop predicates.
     *
     * @return the predicates, in record order
     * @throws IllegalStateException when the argument is not such a list
     */
    public List<StartStopPredicate> startStopPredicates() {
        return listOf(ArgumentKind.START_STOP_PREDICATES, StartStopPredicate.class);
    }

    /**
     * The columns of a list of ordering columns.
     *
     * @return the columns, in record order
     * @throws IllegalStateException when the argument is not such a list
     */
    public List<OrderColumn> orderColumns() {
        return listOf(ArgumentKind.ORDER_COLUMNS, OrderColumn.class);
    }

    /**
     * The dependencies of a list of dependencies.
     *
     * @return the dependencies, in record order
     * @throws IllegalStateException when the argument is not such a list
     */
    public List<Dependency> dependencies() {
        return listOf(ArgumentKind.DEPENDENCIES, Dependency.class);
    }

    /**
     * The columns of a list of key columns.
     *
     * @return the columns, in record order
     * @throws IllegalStateException when the argument is not such a list
     */
    public List<KeyColumn> keyColumns() {
        return listOf(ArgumentKind.KEY_COLUMNS, KeyColumn.class);
    }

    /**
     * The value as an object: a {@link Long}, {@link String}, {@link Double}
     * or {@link List}, as the kind says.
     *
     * @return the value
     */
    public Object value() {
        if (kind.isInteger()) {
            return integer;
        }
        if (kind == ArgumentKind.NUMBER) {
            return number;
        }
        return kind.isList() ? list : text;
    }

    @SuppressWarnings("unchecked")
    private <T> List<T> listOf(ArgumentKind wanted, Class<T> type) {
        require(kind == wanted, "a list of " + wanted.description());
        return (List<T>) list;
    }

    private void require(boolean ok, String what) {
        if (!ok) {
            throw new IllegalStateException("argument " + name + " is " + article(kind) + ", not "
                                            + what);
        }
    }

    private static String article(ArgumentKind kind) {
        if (kind.isList()) {
            return "a list of " + kind.description();
        }
        return kind.isInteger() ? "an integer (" + kind.description() + ")"
                                : "a " + kind.description();
    }

    @Override
    public boolean equals(Object other) {
        if (this == other) {
            return true;
        }
        if (!(other instanceof Argument)) {
            return false;
        }
        Argument a = (Argument) other;
        return name.equals(a.name) && kind == a.kind && integer == a.integer
            && Objects.equals(text, a.text)
            && Double.doubleToLongBits(number) == Double.doubleToLongBits(a.number)
            && Objects.equals(list, a.list);
    }

    @Override
    public int hashCode() {
        return Objects.hash(name, kind, integer, text, number, list);
    }

    @Override
    public String toString() {
        return name + "=" + value();
    }
}
