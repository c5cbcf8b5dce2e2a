package com.oxt.qor.tools.ql;

import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.List;
import java.util.stream.Collectors;
import java.util.stream.Stream;

/**
 * The plans the Java tests read: the sample snapshots (qor.samples), the
 * generated ones of the plan fixture (qor.snapshots, one file per row of
 * the fixture database qor.plans), and the C++ dumper (qor.plandump).
 */
public final class TestPlans {
    /** The fixture row whose snapshot has an operator of unknown type: no plan. */
    public static final int UNKNOWN_OPERATOR_ROW = 2;

    private TestPlans() {
    }

    private static Path property(String name) {
        String value = System.getProperty(name);
        if (value == null || value.isEmpty()) {
            throw new IllegalStateException("the system property " + name + " is not set");
        }
        return Paths.get(value);
    }

    /** The fixture database: plans(id INTEGER, snapshot BLOB). */
    public static Path database() {
        return property("qor.plans");
    }

    /** The C++ dumper of the viewer-side decoder. */
    public static Path dumper() {
        return property("qor.plandump");
    }

    /** A sample snapshot by name, such as "three-table-join". */
    public static Path sample(String name) {
        return property("qor.samples").resolve(name + ".snap");
    }

    /** Every sample snapshot file, sorted. */
    public static List<Path> samples() {
        return snapFiles(property("qor.samples"));
    }

    /** Every generated snapshot file of the fixture that makes a plan, sorted. */
    public static List<Path> generated() {
        return snapFiles(property("qor.snapshots")).stream()
            .filter(p -> !p.getFileName().toString().equals(UNKNOWN_OPERATOR_ROW + ".snap"))
            .collect(Collectors.toList());
    }

    /** The generated snapshot of a fixture row. */
    public static Path generated(int row) {
        return property("qor.snapshots").resolve(row + ".snap");
    }

    private static List<Path> snapFiles(Path directory) {
        try (Stream<Path> files = Files.list(directory)) {
            return files.filter(p -> p.toString().endsWith(".snap")).sorted()
                .collect(Collectors.toList());
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
    }

    /** The request for a snapshot, answered, as the viewer makes it on a statement. */
    public static QLRequest request(byte[] snapshot) throws PlanException {
        try (PlanConnection c = PlanConnection.inMemory()) {
            c.store(snapshot);
            try (PlanStatement s = c.execute(PlanSource.STORED_QUERY)) {
                QLRequest r = s.newRequest();
                QLDriver.processQuillonGraph(r);
                return r;
            }
        }
    }

    /** The answered request for a snapshot file. */
    public static QLRequest request(Path snapshot) throws IOException, PlanException {
        return request(Files.readAllBytes(snapshot));
    }
}
