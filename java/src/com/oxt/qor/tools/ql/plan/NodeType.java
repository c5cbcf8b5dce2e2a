package com.oxt.qor.tools.ql.plan;

/** What a graph node stands for, with the type code its record carries. */
public enum NodeType {
    /** An operator ('O'). */
    OPERATOR('O'),
    /** A table ('T'). */
    TABLE('T'),
    /** An index ('I'). */
    INDEX('I'),
    /** A table function ('F'). */
    TABLE_FUNCTION('F');

    private final char code;

    NodeType(char code) {
        this.code = code;
    }

    /**
     * The type code of the node record.
     *
     * @return 'O', 'T', 'I' or 'F'
     */
    public char code() {
        return code;
    }

    static NodeType fromCode(int code) {
        for (NodeType t : values()) {
            if (t.code == code) {
                return t;
            }
        }
        return null;
    }
}
