package com.oxt.qor.tools.ql.plan;

import java.util.ArrayList;
import java.util.List;

/**
 * Every read of the decoder goes through here. A read never goes past the
 * current limit: the array's end, or the end of the record or region being
 * decoded. A read that does not fit throws, naming the path of records and
 * fields being decoded and the byte offset; nothing is read past a failure.
 * Integers are little-endian; texts are UCS-2, most significant byte first.
 */
final class ArrayReader {
    private final byte[] data;
    private final PlanFormatException.Array array;
    private int pos;
    private int limit;
    private int depth;
    private final List<String> path = new ArrayList<>();

    ArrayReader(byte[] data, PlanFormatException.Array array) {
        this.data = data;
        this.array = array;
        this.limit = data.length;
    }

    int position() {
        return pos;
    }

    int size() {
        return data.length;
    }

    int left() {
        return limit - pos;
    }

    byte[] data() {
        return data;
    }

    // ---- Failures and the structure path ----

    PlanFormatException fail(String what) {
        return failAt(pos, what);
    }

    PlanFormatException failAt(int at, String what) {
        String where = String.join(" > ", path);
        return new PlanFormatException(array, at, where.isEmpty() ? what : where + ": " + what);
    }

    /** Enters a part of the structure; the label shows in messages until {@link #leave()}. */
    void enter(String label) {
        path.add(label);
    }

    void leave() {
        path.remove(path.size() - 1);
    }

    private String inside() {
        return depth > 0 ? "inside the enclosing record" : "in the array";
    }

    // ---- Primitive reads ----

    private int take(long n, String what) throws PlanFormatException {
        if (n > left()) {
            throw fail(what + ": needs " + n + " bytes but only " + left() + " are left "
                       + inside());
        }
        int at = pos;
        pos += (int) n;
        return at;
    }

    int u8(String what) throws PlanFormatException {
        return data[take(1, what)] & 0xFF;
    }

    long u32(String what) throws PlanFormatException {
        int at = take(4, what);
        return (data[at] & 0xFFL) | (data[at + 1] & 0xFFL) << 8 | (data[at + 2] & 0xFFL) << 16
            | (data[at + 3] & 0xFFL) << 24;
    }

    int i32(String what) throws PlanFormatException {
        return (int) u32(what);
    }

    long i64(String what) throws PlanFormatException {
        int at = take(8, what);
        long v = 0;
        for (int k = 7; k >= 0; k--) {
            v = v << 8 | (data[at + k] & 0xFFL);
        }
        return v;
    }

    /** A 4-byte field holding a value of the given width and signedness. */
    long widened(ArgumentKind kind, String what) throws PlanFormatException {
        long raw = u32(what);
        long signed = (int) raw;
        switch (kind) {
            case U8:
                return checkWidth(raw <= 0xFF, raw, raw, what, "an unsigned 8-bit value");
            case I8:
                return checkWidth(signed >= -128 && signed <= 127, signed, raw, what,
                                  "a signed 8-bit value");
            case U16:
                return checkWidth(raw <= 0xFFFF, raw, raw, what, "an unsigned 16-bit value");
            case I16:
                return checkWidth(signed >= -32768 && signed <= 32767, signed, raw, what,
                                  "a signed 16-bit value");
            case U32:
                return raw;
            case I32:
                return signed;
            default:
                throw failAt(pos - 4, what + ": not a 4-byte integer kind");
        }
    }

    private long checkWidth(boolean ok, long value, long raw, String what, String expected)
        throws PlanFormatException {
        if (!ok) {
            throw failAt(pos - 4, what + ": " + raw + " (0x" + String.format("%08X", raw)
                                  + ") is not " + expected + " widened to 32 bits");
        }
        return value;
    }

    /** A text: a 4-byte length L (even), then L bytes of UCS-2, trailing zero units dropped. */
    String text(String what) throws PlanFormatException {
        long length = u32(what);
        if (length % 2 != 0) {
            throw failAt(pos - 4, what + ": text length " + length + " is odd");
        }
        int at = take(length, what);
        int units = (int) (length / 2);
        while (units > 0 && data[at + 2 * units - 2] == 0 && data[at + 2 * units - 1] == 0) {
            units--;
        }
        StringBuilder s = new StringBuilder(units);
        for (int k = 0; k < units; k++) {
            char u = unit(at, k);
            if (Character.isHighSurrogate(u) && k + 1 < units
                && Character.isLowSurrogate(unit(at, k + 1))) {
                s.append(u).append(unit(at, k + 1));
                k++;
            } else if (Character.isSurrogate(u)) {
                s.append('\uFFFD');
            } else {
                s.append(u);
            }
        }
        return s.toString();
    }

    private char unit(int at, int k) {
        return (char) ((data[at + 2 * k] & 0xFF) << 8 | (data[at + 2 * k + 1] & 0xFF));
    }

    /** A number written as fixed-point text with a fraction ("%.10f"). */
    double number(String what) throws PlanFormatException {
        int at = pos;
        String t = text(what);
        Double value = Decimals.parseFixed(t);
        if (value == null) {
            throw failAt(at, what + ": \"" + t + "\" is not a number");
        }
        return value;
    }

    /** An integer written as decimal text ("%d"). */
    int decimal(String what) throws PlanFormatException {
        int at = pos;
        String t = text(what);
        Integer value = Decimals.parseInt(t);
        if (value == null) {
            throw failAt(at, what + ": \"" + t + "\" is not a decimal integer");
        }
        return value;
    }

    void zeros(int n, String what) throws PlanFormatException {
        int at = take(n, what);
        for (int k = 0; k < n; k++) {
            if (data[at + k] != 0) {
                throw failAt(at + k, what + ": byte " + (k + 1) + " of " + n + " is not zero");
            }
        }
    }

    /** A list count whose entries take at least minBytes each. */
    int count(int minBytes, String what) throws PlanFormatException {
        long n = u32(what);
        if (n > left() / minBytes) {
            throw failAt(pos - 4, what + ": " + n + " entries cannot fit in the " + left()
                                  + " bytes that are left");
        }
        return (int) n;
    }

    // ---- Bounded parts ----

    /** Saved state of a part whose reads are bounded. */
    static final class Frame {
        int savedLimit;
        int start;
        int end;
    }

    /** A part that starts with its own length field (the bytes after it). */
    Frame beginSized() throws PlanFormatException {
        long length = u32("length field");
        if (length > left()) {
            throw failAt(pos - 4, "length field says " + length + " bytes follow but only "
                                  + left() + " are left " + inside());
        }
        return beginRegion(length);
    }

    /** A region of a known number of bytes (no length field of its own). */
    Frame beginRegion(long bytes) throws PlanFormatException {
        if (bytes > left()) {
            throw fail(bytes + " bytes announced but only " + left() + " are left " + inside());
        }
        Frame f = new Frame();
        f.savedLimit = limit;
        f.start = pos;
        f.end = pos + (int) bytes;
        limit = f.end;
        depth++;
        return f;
    }

    /** Checks that the fields took exactly the announced bytes. */
    void end(Frame f) throws PlanFormatException {
        if (pos != f.end) {
            throw fail((f.end - f.start) + " bytes announced but the fields take "
                       + (pos - f.start));
        }
        limit = f.savedLimit;
        depth--;
    }

    boolean atEnd(Frame f) {
        return pos >= f.end;
    }
}
