package com.oxt.qor.tools.ql.plan;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import com.oxt.qor.tools.ql.QLRequest;
import com.oxt.qor.tools.ql.TestPlans;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.HashSet;
import java.util.List;
import java.util.Set;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * Damaged arrays: every cut, every length made huge and every overwritten
 * word ends in a PlanFormatException that names an offset inside the array
 * (never another exception, never a shorter plan).
 */
final class DamagedArraysTest {
    /** The answer of a plan request. */
    record Arrays2(String name, byte[] global, byte[] nodes) {
        @Override
        public String toString() {
            return name;
        }
    }

    static Stream<Arrays2> plans() throws Exception {
        List<Path> files = List.of(TestPlans.sample("three-table-join"),
                                   TestPlans.sample("fetch-inline"),
                                   TestPlans.sample("shared-temp"), TestPlans.generated(106),
                                   TestPlans.generated(126));
        Stream.Builder<Arrays2> out = Stream.builder();
        for (Path f : files) {
            QLRequest r = TestPlans.request(f);
            assertEquals(0, r.rc, f.toString());
            out.add(new Arrays2(f.getFileName().toString(), r.pGlobalInfo, r.pFlatNodes));
        }
        return out.build();
    }

    /** Where each record starts in the node array, in array order. */
    private static int[] recordStarts(byte[] global, byte[] nodes) throws PlanFormatException {
        List<Node> records = Plan.decode(global, nodes).records();
        int[] starts = new int[records.size()];
        int at = 0;
        for (int k = 0; k < starts.length; k++) {
            starts[k] = at;
            at += records.get(k).recordSize();
        }
        assertEquals(nodes.length, at, "the records fill the array");
        return starts;
    }

    /** Decoding fails with an offset in [0, limit] of the array named. */
    private static PlanFormatException fails(byte[] global, byte[] nodes,
                                             PlanFormatException.Array array, int limit,
                                             String what) {
        PlanFormatException e = assertThrows(PlanFormatException.class,
                                             () -> Plan.decode(global, nodes), what);
        assertEquals(array, e.array(), what + ": " + e.getMessage());
        assertTrue(e.offset() >= 0 && e.offset() <= limit, what + ": " + e.getMessage());
        assertTrue(e.getMessage().endsWith("(at byte " + e.offset() + ")"), e.getMessage());
        return e;
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("plans")
    void cutAtEveryRecordBoundary(Arrays2 p) throws Exception {
        int[] starts = recordStarts(p.global(), p.nodes());
        // An empty node array is a plan without nodes; any other cut at a
        // boundary loses a node that a kept record names.
        assertEquals(0, Plan.decode(p.global(), new byte[0]).nodes().size());
        for (int k = 1; k < starts.length; k++) {
            byte[] cut = Arrays.copyOf(p.nodes(), starts[k]);
            PlanFormatException e = fails(p.global(), cut, PlanFormatException.Array.NODES,
                                          cut.length, "cut before record " + k);
            assertTrue(e.getMessage().contains("is not a node of the plan"), e.getMessage());
        }
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("plans")
    void cutInsideRecords(Arrays2 p) throws Exception {
        Set<Integer> boundaries = new HashSet<>();
        for (int s : recordStarts(p.global(), p.nodes())) {
            boundaries.add(s);
        }
        for (int length = 1; length < p.nodes().length; length++) {
            if (!boundaries.contains(length)) {
                fails(p.global(), Arrays.copyOf(p.nodes(), length), PlanFormatException.Array.NODES,
                      length, "node array cut to " + length + " bytes");
            }
        }
        for (int length = 0; length < p.global().length; length++) {
            fails(Arrays.copyOf(p.global(), length), p.nodes(),
                  PlanFormatException.Array.GLOBAL_INFO, length,
                  "global block cut to " + length + " bytes");
        }
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("plans")
    void hugeLengths(Arrays2 p) throws Exception {
        long[] huge = {0xFFFFFFFFL, 0x80000000L, 0x7FFFFFFFL, p.nodes().length};
        for (int start : recordStarts(p.global(), p.nodes())) {
            for (long value : huge) {
                byte[] nodes = p.nodes().clone();
                putU32(nodes, start, value);
                PlanFormatException e = fails(p.global(), nodes, PlanFormatException.Array.NODES,
                                              nodes.length, "record at " + start + " of length "
                                                            + value);
                assertEquals(start, e.offset(), e.getMessage());
            }
        }
        for (long value : huge) {
            byte[] global = p.global().clone();
            putU32(global, 0, value);
            assertEquals(0, fails(global, p.nodes(), PlanFormatException.Array.GLOBAL_INFO,
                                  global.length, "byte count " + value).offset());
        }
    }

    /**
     * Whatever word is overwritten, the decoder either reads a plan (the word
     * was a value any number may take) or fails with an offset; nothing else.
     */
    @ParameterizedTest(name = "{0}")
    @MethodSource("plans")
    void everyOverwrittenWord(Arrays2 p) {
        long[] values = {0xFFFFFFFFL, 0x7FFFFFFFL, 0x00010000L};
        for (int which = 0; which < 2; which++) {
            byte[] array = which == 0 ? p.nodes() : p.global();
            for (int at = 0; at + 4 <= array.length; at++) {
                for (long value : values) {
                    byte[] damaged = array.clone();
                    putU32(damaged, at, value);
                    try {
                        if (which == 0) {
                            Plan.decode(p.global(), damaged);
                        } else {
                            Plan.decode(damaged, p.nodes());
                        }
                    } catch (PlanFormatException e) {
                        if (e.offset() < 0 || e.offset() > array.length) {
                            fail("offset out of the array: " + e.getMessage());
                        }
                    } catch (RuntimeException | Error e) {
                        throw new AssertionError(value + " at byte " + at + " of the "
                                                 + (which == 0 ? "node array" : "global block")
                                                 + ": " + e, e);
                    }
                }
            }
        }
    }

    @Test
    void recordsThatDoNotFormAGraph() throws Exception {
        QLRequest r = TestPlans.request(TestPlans.sample("fetch-inline"));
        int[] starts = recordStarts(r.pGlobalInfo, r.pFlatNodes);
        // Records: 1, 6, 7, 8, 5, 6, 7, 8, 9. Node part: length, type byte,
        // id, parent id, name, child count, child ids.
        byte[] nodes = r.pFlatNodes.clone();
        putU32(nodes, starts[5] + 9, 1);  // the second listing of node 6 names parent 1
        PlanFormatException e = fails(r.pGlobalInfo, nodes, PlanFormatException.Array.NODES,
                                      nodes.length, "a node listed twice, differently");
        assertEquals(starts[5], e.offset());
        assertTrue(e.getMessage().contains("node 6 is listed again with another record than at"
                                           + " byte " + starts[1]), e.getMessage());

        nodes = r.pFlatNodes.clone();
        putU32(nodes, starts[8] + 9, 999);  // node 9's parent
        e = fails(r.pGlobalInfo, nodes, PlanFormatException.Array.NODES, nodes.length, "parent");
        assertTrue(e.getMessage().contains("its parent 999 is not a node of the plan"),
                   e.getMessage());

        nodes = r.pFlatNodes.clone();
        nodes[starts[0] + 4] = 'X';
        e = fails(r.pGlobalInfo, nodes, PlanFormatException.Array.NODES, nodes.length, "type");
        assertEquals(starts[0] + 4, e.offset());
        assertTrue(e.getMessage().contains("unknown node type byte 88"), e.getMessage());
    }

    private static void putU32(byte[] bytes, int at, long value) {
        for (int k = 0; k < 4; k++) {
            bytes[at + k] = (byte) (value >>> (8 * k));
        }
    }
}
