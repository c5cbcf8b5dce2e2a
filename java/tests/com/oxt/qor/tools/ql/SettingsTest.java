package com.oxt.qor.tools.ql;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.ByteArrayOutputStream;
import java.io.DataOutputStream;
import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.DisplayName;
import org.junit.jupiter.api.MethodOrderer;
import org.junit.jupiter.api.Order;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestMethodOrder;

/**
 * The settings entry points in a real JVM. Needs QOR_INSTANCE_PATH naming a
 * private, initially empty instance directory. The cases run in order: later
 * ones look for what earlier ones stored.
 */
@TestMethodOrder(MethodOrderer.OrderAnnotation.class)
final class SettingsTest {
    private static final String APPL = "CV03";

    /** A request class unrelated to QLRequest that declares the settings fields. */
    static final class OtherRequest {
        public String userid;
        public String qlsettings;
        public int qlSettingsLength;
        public int rc;
    }

    /** Lacks qlsettings and qlSettingsLength. */
    static final class UseridAndRcOnly {
        public String userid;
        public int rc;
    }

    /** Has rc with the wrong type, so no rc can be reported. */
    static final class LongRc {
        public String userid;
        public String qlsettings;
        public int qlSettingsLength;
        public long rc;
    }

    /** One key of the profile file. */
    static final class Entry {
        final String appl;
        final String key;
        final byte[] value;

        Entry(String appl, String key, byte[] value) {
            this.appl = appl;
            this.key = key;
            this.value = value;
        }
    }

    private static Path profile;

    @BeforeAll
    static void instanceDirectory() {
        String instance = System.getenv("QOR_INSTANCE_PATH");
        assertNotNull(instance, "QOR_INSTANCE_PATH names the instance directory");
        assertFalse(instance.isEmpty(), "QOR_INSTANCE_PATH names the instance directory");
        profile = Paths.get(instance).resolve("revarovo.prf");
    }

    // ---- helpers ---------------------------------------------------------------

    private static QLRequest update(String user, String value) {
        QLRequest r = new QLRequest();
        r.userid = user;
        r.qlsettings = value;
        r.rc = 42;
        QLDriver.updateQLGraphSettings(r);
        return r;
    }

    private static QLRequest retrieve(String user) {
        QLRequest r = new QLRequest();
        r.userid = user;
        r.rc = 42;
        r.qlsettings = "untouched";
        r.qlSettingsLength = -7;
        QLDriver.retrieveQLGraphSettings(r);
        return r;
    }

    /** The modified UTF-8 bytes of text, as the JVM's native interface gives them. */
    private static byte[] modifiedUtf8(String text) throws IOException {
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        new DataOutputStream(bytes).writeUTF(text);
        byte[] all = bytes.toByteArray();
        return Arrays.copyOfRange(all, 2, all.length);  // without the length prefix
    }

    /** Reads the profile file, checking its layout on the way. */
    private List<Entry> readProfile() throws IOException {
        byte[] raw = Files.readAllBytes(profile);
        ByteBuffer b = ByteBuffer.wrap(raw).order(ByteOrder.LITTLE_ENDIAN);
        assertTrue(raw.length >= 24, "file holds a header");
        assertEquals(0x3010000L, b.getLong(0), "magic");
        long size = b.getLong(8);
        assertEquals(size, b.getLong(16), "second payload size");
        assertEquals((long) raw.length, 24 + size, "file length");
        List<Entry> entries = new ArrayList<>();
        if (size == 0) {
            return entries;
        }
        Map<Long, String> names = new HashMap<>();
        long off = 0;
        for (;;) {
            int at = (int) (24 + off);
            long next = b.getLong(at);
            int end = at + 16;
            while (raw[end] != 0) {
                end++;
            }
            int length = end - (at + 16);
            names.put(off, new String(raw, at + 16, length, StandardCharsets.ISO_8859_1));
            long recordLength = (length + 20) & ~3L;
            if (next == 0) {
                off += recordLength;
                break;
            }
            assertEquals(off + recordLength, next, "next name offset");
            off = next;
        }
        for (;;) {
            int at = (int) (24 + off);
            long more = b.getLong(at);
            String appl = names.get(b.getLong(at + 8));
            long keys = b.getLong(at + 16);
            assertTrue(appl != null, "application name is a name record");
            off += 24;
            if (keys != 0) {
                assertEquals(off, keys, "first key follows its application");
                for (;;) {
                    int k = (int) (24 + off);
                    long next = b.getLong(k);
                    String key = names.get(b.getLong(k + 8));
                    int n = (int) b.getLong(k + 16);
                    assertTrue(key != null, "key name is a name record");
                    entries.add(new Entry(appl, key, Arrays.copyOfRange(raw, k + 32, k + 32 + n)));
                    off += (n + 35) & ~3L;
                    if (next == 0) {
                        break;
                    }
                    assertEquals(off, next, "next key offset");
                }
            }
            if (more == 0) {
                break;
            }
        }
        assertEquals(size, off, "payload size is the sum of the records");
        return entries;
    }

    private List<Entry> keysOf(String user) throws IOException {
        List<Entry> found = new ArrayList<>();
        for (Entry e : readProfile()) {
            if (e.appl.equals(APPL) && e.key.equals(user)) {
                found.add(e);
            }
        }
        return found;
    }

    /** A profile file with one application holding the given keys. */
    private static byte[] buildProfile(String appl, String[] keys, byte[][] values) {
        ByteBuffer b = ByteBuffer.allocate(4096).order(ByteOrder.LITTLE_ENDIAN);
        b.position(24);
        List<String> names = new ArrayList<>(Arrays.asList(keys));
        names.add(appl);
        long[] nameOffsets = new long[names.size()];
        long off = 0;
        for (int i = 0; i < names.size(); i++) {
            byte[] name = names.get(i).getBytes(StandardCharsets.ISO_8859_1);
            long recordLength = (name.length + 20) & ~3L;
            nameOffsets[i] = off;
            b.putLong(24 + (int) off, i + 1 < names.size() ? off + recordLength : 0);
            b.putLong(24 + (int) off + 8, 1);
            b.position(24 + (int) off + 16);
            b.put(name);
            off += recordLength;
        }
        int appAt = 24 + (int) off;
        b.putLong(appAt, 0);
        b.putLong(appAt + 8, nameOffsets[names.size() - 1]);
        off += 24;
        b.putLong(appAt + 16, keys.length > 0 ? off : 0);
        for (int i = 0; i < keys.length; i++) {
            int at = 24 + (int) off;
            long recordLength = (values[i].length + 35) & ~3L;
            b.putLong(at, i + 1 < keys.length ? off + recordLength : 0);
            b.putLong(at + 8, nameOffsets[i]);
            b.putLong(at + 16, values[i].length);
            b.position(at + 32);
            b.put(values[i]);
            off += recordLength;
        }
        b.putLong(0, 0x3010000L);
        b.putLong(8, off);
        b.putLong(16, off);
        return Arrays.copyOf(b.array(), 24 + (int) off);
    }

    // ---- cases -----------------------------------------------------------------

    @Test
    @Order(1)
    @DisplayName("update then retrieve gives the same text and length")
    void updateThenRetrieve() throws IOException {
        String value = "layout=vertical;zoom=1.25;columns=cost,rows";
        assertEquals(0, update("alice", value).rc, "update rc");
        QLRequest r = retrieve("alice");
        assertEquals(0, r.rc, "retrieve rc");
        assertEquals(value, r.qlsettings, "text");
        assertEquals(value.length(), r.qlSettingsLength, "length");
        List<Entry> stored = keysOf("alice");
        assertEquals(1, stored.size(), "keys for the user");
        assertTrue(Arrays.equals(value.getBytes(StandardCharsets.US_ASCII), stored.get(0).value),
              "stored bytes are the text without a terminator");
    }

    @Test
    @Order(2)
    @DisplayName("retrieve for a user with nothing stored changes only rc")
    void nothingStored() {
        QLRequest r = retrieve("nobody-ever");
        assertEquals(1, r.rc, "rc");
        assertEquals("untouched", r.qlsettings, "qlsettings left as it was");
        assertEquals(-7, r.qlSettingsLength, "qlSettingsLength left as it was");
    }

    @Test
    @Order(3)
    @DisplayName("a second update replaces the first")
    void secondUpdateReplaces() throws IOException {
        assertEquals(0, update("bob", "first value, rather long to change the size").rc, "first");
        assertEquals(0, update("bob", "second").rc, "second");
        QLRequest r = retrieve("bob");
        assertEquals(0, r.rc, "retrieve rc");
        assertEquals("second", r.qlsettings, "text");
        assertEquals(6, r.qlSettingsLength, "length");
        assertEquals(1, keysOf("bob").size(), "the file holds one key for the user");
    }

    @Test
    @Order(4)
    @DisplayName("an empty or null value removes the stored one")
    void emptyValueRemoves() throws IOException {
        assertEquals(0, update("carol", "something").rc, "store");
        assertEquals(1, update("carol", "").rc, "empty update answers 1");
        assertEquals(1, retrieve("carol").rc, "nothing left to retrieve");
        assertEquals(0, keysOf("carol").size(), "key removed from the file");

        assertEquals(0, update("carol", "again").rc, "store again");
        assertEquals(1, update("carol", null).rc, "null update answers 1");
        assertEquals(0, keysOf("carol").size(), "key removed by a null value");
    }

    @Test
    @Order(5)
    @DisplayName("non-ASCII text is stored as its modified UTF-8 bytes")
    void nonAscii() throws IOException {
        String value = "Gr\u00f6\u00dfe \u2192 \u00bd \uD83D\uDE00 nul:\u0000 end";
        byte[] expected = modifiedUtf8(value);
        assertTrue(expected.length > value.length(), "the text has multi-byte characters");
        assertEquals(0, update("d\u00e9sir\u00e9e", value).rc, "update rc");
        QLRequest r = retrieve("d\u00e9sir\u00e9e");
        assertEquals(0, r.rc, "retrieve rc");
        assertEquals(value, r.qlsettings, "text");
        assertEquals(expected.length, r.qlSettingsLength, "modified UTF-8 byte count");
        String keyAsStored = new String(modifiedUtf8("d\u00e9sir\u00e9e"), StandardCharsets.ISO_8859_1);
        List<Entry> stored = keysOf(keyAsStored);
        assertEquals(1, stored.size(), "keys for the user");
        assertTrue(Arrays.equals(expected, stored.get(0).value), "stored bytes are the modified UTF-8");
    }

    @Test
    @Order(6)
    @DisplayName("users are kept apart")
    void usersKeptApart() throws IOException {
        for (int i = 0; i < 12; i++) {
            assertEquals(0, update("user" + i, "value of user " + i).rc, "update " + i);
        }
        assertEquals(0, update("User0", "other case").rc, "update User0");
        for (int i = 0; i < 12; i++) {
            QLRequest r = retrieve("user" + i);
            assertEquals(0, r.rc, "rc of user " + i);
            assertEquals("value of user " + i, r.qlsettings, "value of user " + i);
        }
        assertEquals("other case", retrieve("User0").qlsettings, "user ids are case-sensitive");
        assertEquals("second", retrieve("bob").qlsettings, "earlier users are still there");
    }

    @Test
    @Order(7)
    @DisplayName("a null user id fails with rc 1")
    void nullUserid() {
        assertEquals(1, update(null, "value").rc, "update");
        QLRequest r = retrieve(null);
        assertEquals(1, r.rc, "retrieve");
        assertEquals("untouched", r.qlsettings, "qlsettings left as it was");
    }

    @Test
    @Order(8)
    @DisplayName("any class with the fields serves as request")
    void otherRequestClass() {
        OtherRequest u = new OtherRequest();
        u.userid = "erin";
        u.qlsettings = "from another class";
        u.rc = 42;
        QLDriver.updateQLGraphSettings(u);
        assertEquals(0, u.rc, "update rc");
        OtherRequest r = new OtherRequest();
        r.userid = "erin";
        r.rc = 42;
        QLDriver.retrieveQLGraphSettings(r);
        assertEquals(0, r.rc, "retrieve rc");
        assertEquals("from another class", r.qlsettings, "text");
        assertEquals(18, r.qlSettingsLength, "length");
    }

    @Test
    @Order(9)
    @DisplayName("missing fields fail quietly")
    void missingFields() {
        UseridAndRcOnly partial = new UseridAndRcOnly();
        partial.userid = "frank";
        partial.rc = 42;
        QLDriver.updateQLGraphSettings(partial);
        assertEquals(1, partial.rc, "update without qlsettings");
        partial.rc = 42;
        QLDriver.retrieveQLGraphSettings(partial);
        assertEquals(1, partial.rc, "retrieve without qlsettings");
        assertEquals(1, retrieve("frank").rc, "nothing was stored");

        LongRc noRc = new LongRc();
        noRc.userid = "frank";
        noRc.qlsettings = "value";
        noRc.rc = 42L;
        QLDriver.updateQLGraphSettings(noRc);
        QLDriver.retrieveQLGraphSettings(noRc);
        assertEquals(42L, noRc.rc, "object left as it was");
        assertEquals("value", noRc.qlsettings, "object left as it was");
        assertEquals(1, retrieve("frank").rc, "nothing was stored");
    }

    @Test
    @Order(10)
    @DisplayName("a null request is ignored")
    void nullRequest() {
        QLDriver.updateQLGraphSettings(null);
        QLDriver.retrieveQLGraphSettings(null);
    }

    @Test
    @Order(11)
    @DisplayName("stored bytes that are not modified UTF-8 are not returned")
    void damagedValue() throws IOException {
        String[] keys = {"bad-ff", "bad-nul", "bad-cut", "good"};
        byte[][] values = {
            {0x41, (byte) 0xFF, 0x42},
            {0x41, 0x00, 0x42},
            {0x41, (byte) 0xE2, (byte) 0x82},
            {0x6F, 0x6B},
        };
        byte[] image = buildProfile(APPL, keys, values);
        Files.write(profile, image);
        for (int i = 0; i < 3; i++) {
            QLRequest r = retrieve(keys[i]);
            assertEquals(1, r.rc, keys[i]);
            assertEquals("untouched", r.qlsettings, keys[i] + " left qlsettings");
        }
        QLRequest good = retrieve("good");
        assertEquals(0, good.rc, "good rc");
        assertEquals("ok", good.qlsettings, "good text");
        assertTrue(Arrays.equals(image, Files.readAllBytes(profile)), "retrieving leaves the file alone");
    }
}
