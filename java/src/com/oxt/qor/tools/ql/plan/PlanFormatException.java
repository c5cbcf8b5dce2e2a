package com.oxt.qor.tools.ql.plan;

/**
 * The arrays of a plan request are not well formed: a length runs past its
 * record or the array, a count cannot fit, a field holds a value its type
 * cannot have, or the records do not form a graph. The message names the
 * record and field, and {@link #offset()} the byte where decoding stopped.
 */
public final class PlanFormatException extends Exception {
    private static final long serialVersionUID = 1L;

    /** Which of the two arrays a failure is in. */
    public enum Array {
        /** The global information block. */
        GLOBAL_INFO("global information block"),
        /** The node records. */
        NODES("node records");

        private final String description;

        Array(String description) {
            this.description = description;
        }

        /**
         * The array's name as messages give it.
         *
         * @return the name, such as "node records"
         */
        public String description() {
            return description;
        }
    }

    /** The array that failed to decode. */
    private final Array array;
    /** The byte offset in the array where decoding stopped. */
    private final int offset;

    /**
     * A failure at a byte of one array.
     *
     * @param array the array that failed
     * @param offset the byte offset in that array where decoding stopped
     * @param detail what is wrong, with the record and field
     */
    public PlanFormatException(Array array, int offset, String detail) {
        super(array.description() + ": " + detail + " (at byte " + offset + ")");
        this.array = array;
        this.offset = offset;
    }

    /**
     * The array that failed to decode.
     *
     * @return the array
     */
    public Array array() {
        return array;
    }

    /**
     * The byte offset in {@link #array()} where decoding stopped.
     *
     * @return the offset, from 0 to the array's length
     */
    public int offset() {
        return offset;
    }
}
