package com.oxt.qor.tools.ql;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import com.oxt.qor.tools.ql.plan.Plan;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.TimeUnit;
import java.util.stream.Stream;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * The Java decoder reads the same fields as the viewer-side C++ decoder
 * (tools/decoder), field by field, on every sample and every generated plan:
 * both print the plan one field a line (PlanDump, qor_plan_dump) and the
 * lines must be the same.
 */
final class DecoderAgreementTest {
    @TempDir
    Path dir;

    static Stream<Path> snapshots() {
        return Stream.concat(TestPlans.samples().stream(), TestPlans.generated().stream());
    }

    @ParameterizedTest(name = "{0}")
    @MethodSource("snapshots")
    void javaAndCppDecodersAgree(Path snapshot) throws Exception {
        QLRequest r = TestPlans.request(snapshot);
        assertEquals(0, r.rc, "rc");
        List<String> java = PlanDump.of(Plan.decode(r.pGlobalInfo, r.pFlatNodes));
        List<String> cpp = cppDump(r.pGlobalInfo, r.pFlatNodes);
        assertTrue(java.contains("record[0].id=1"), "the dump holds the plan's records");
        for (int k = 0; k < Math.min(java.size(), cpp.size()); k++) {
            if (!java.get(k).equals(cpp.get(k))) {
                fail("line " + (k + 1) + " differs:\n  C++:  " + cpp.get(k) + "\n  Java: "
                     + java.get(k));
            }
        }
        assertEquals(cpp.size(), java.size(), "number of fields");
    }

    private List<String> cppDump(byte[] global, byte[] nodes) throws IOException,
                                                                     InterruptedException {
        Path g = Files.write(dir.resolve("global.bin"), global);
        Path n = Files.write(dir.resolve("nodes.bin"), nodes);
        Process p = new ProcessBuilder(TestPlans.dumper().toString(), g.toString(), n.toString())
            .redirectError(ProcessBuilder.Redirect.INHERIT).start();
        byte[] out = p.getInputStream().readAllBytes();
        assertTrue(p.waitFor(60, TimeUnit.SECONDS), "the dumper ends");
        assertEquals(0, p.exitValue(), "the C++ decoder reads the arrays");
        String text = new String(out, StandardCharsets.UTF_8);
        return Arrays.asList(text.split("\n"));
    }
}
