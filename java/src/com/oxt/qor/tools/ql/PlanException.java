package com.oxt.qor.tools.ql;

import java.util.Optional;
import java.util.OptionalLong;

/**
 * A plan could not be had: the query selects no row, the snapshot is null,
 * not a large object or damaged, or a call of the call-level interface
 * failed. {@link #returnCode()} is the code the plan request (or the call
 * that failed before it) answered; the message says why in words.
 *
 * <p>For a damaged snapshot the library may know where and why it failed;
 * then {@link #snapshotOffset()} gives the byte offset in the snapshot and
 * {@link #reason()} the reason.
 */
public class PlanException extends Exception {
    private static final long serialVersionUID = 1L;

    /** The return code of a request that could not be turned into a plan. */
    public static final int NO_PLAN = -1;
    /** The return code of a request whose query found no row. */
    public static final int NO_DATA = 100;

    /** The return code of the request or of the call that failed. */
    private final int returnCode;
    /** The byte offset in the snapshot; negative when unknown. */
    private final long snapshotOffset;
    /** Why the snapshot could not be read; null when unknown. */
    private final String reason;

    /**
     * A failure with a return code and a message.
     *
     * @param returnCode the return code of the request or of the call that failed
     * @param message why there is no plan; " (rc N)" is added to it
     */
    public PlanException(int returnCode, String message) {
        this(returnCode, message, -1, null, null);
    }

    /**
     * A failure caused by another exception.
     *
     * @param returnCode the return code of the request or of the call that failed
     * @param message why there is no plan; " (rc N)" is added to it
     * @param cause the exception that caused it
     */
    public PlanException(int returnCode, String message, Throwable cause) {
        this(returnCode, message, -1, null, cause);
    }

    /**
     * A damaged snapshot, with where and why the library found it so.
     *
     * @param returnCode the return code of the request
     * @param message what failed; " at byte N: reason (rc N)" is added to it
     * @param snapshotOffset the byte offset in the snapshot, or a negative
     *     number when unknown
     * @param reason why the snapshot could not be read, or null when unknown
     */
    public PlanException(int returnCode, String message, long snapshotOffset, String reason) {
        this(returnCode, message, snapshotOffset, reason, null);
    }

    private PlanException(int returnCode, String message, long snapshotOffset, String reason,
                          Throwable cause) {
        super(compose(returnCode, message, snapshotOffset, reason), cause);
        this.returnCode = returnCode;
        this.snapshotOffset = snapshotOffset;
        this.reason = reason;
    }

    private static String compose(int returnCode, String message, long offset, String reason) {
        StringBuilder s = new StringBuilder(message);
        if (offset >= 0) {
            s.append(" at byte ").append(offset);
        }
        if (reason != null && !reason.isEmpty()) {
            s.append(": ").append(reason);
        }
        return s.append(" (rc ").append(returnCode).append(')').toString();
    }

    /**
     * The return code: of the plan request ({@value #NO_PLAN} when no plan
     * could be built, {@value #NO_DATA} when the query found no row, 0 when
     * the request succeeded but its answer could not be decoded), or of the
     * call-level-interface call that failed.
     *
     * @return the return code
     */
    public int returnCode() {
        return returnCode;
    }

    /**
     * Where in the snapshot the library found it damaged.
     *
     * @return the byte offset, or empty when unknown
     */
    public OptionalLong snapshotOffset() {
        return snapshotOffset >= 0 ? OptionalLong.of(snapshotOffset) : OptionalLong.empty();
    }

    /**
     * Why the library could not read the snapshot.
     *
     * @return the reason, or empty when unknown
     */
    public Optional<String> reason() {
        return Optional.ofNullable(reason);
    }
}
