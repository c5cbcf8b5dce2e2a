// The settings profile file: layout, loading, edits, damaged files,
// interrupted writes and several processes at once.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "entry/QLMessage.h"
#include "platform/sqlo.h"
#include "settings/jdbcAEProfile.h"

namespace {

// Header magic: buildImage writes it as the first 8-byte word, and parseProfile rejects any other
// value.
constexpr std::uint64_t kMagic = 0x3010000;

// ---- The file format, as a reader outside the library sees it ------------------

std::uint64_t getU64(const std::string& bytes, std::size_t at) {
    // Reads a host-order 64-bit word at a file offset; the caller must keep at + 8 inside the
    // string.
    std::uint64_t v = 0;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
}

void putU64(std::string& bytes, std::size_t at, std::uint64_t v) {
    std::memcpy(bytes.data() + at, &v, sizeof v);
}

// Record sizes rounded up to a multiple of 4. A name takes 16 header bytes, its text and a NUL:
// "alice" gives 16 + 5 + 1 = 22, rounded to 24, as (5 + 20) & ~3 gives. A key takes 32 header
// bytes plus its value: 3 value bytes give 35, rounded to 36 by (3 + 35) & ~3.
std::uint64_t nameLength(std::size_t n) { return (n + 20) & ~std::uint64_t{3}; }
std::uint64_t keyLength(std::size_t n) { return (n + 35) & ~std::uint64_t{3}; }

struct KeySpec {
    std::string name;
    std::string value;
};
struct ApplSpec {
    std::string name;
    std::vector<KeySpec> keys;
};

// A profile image laid out as the writer lays it out, with the file offsets
// (from the start of the file, header included) of its records.
struct Image {
    // nameAt maps each name to its record's file offset; applAt holds one offset per application,
    // and keyAt[i] the offsets of application i's keys in order.
    std::string bytes;
    std::map<std::string, std::size_t> nameAt;
    std::vector<std::size_t> applAt;
    std::vector<std::vector<std::size_t>> keyAt;
};

// Names in order of first use: each application's name, then its keys'.
Image buildImage(const std::vector<ApplSpec>& appls) {
    // Counts references, so each name record appears once, at its first use, and carries the
    // number of records that point to it.
    std::vector<std::string> names;
    std::map<std::string, std::uint64_t> refs;
    auto use = [&](const std::string& n) {
        if (refs[n]++ == 0) names.push_back(n);
    };
    for (const ApplSpec& a : appls) {
        use(a.name);
        for (const KeySpec& k : a.keys) use(k.name);
    }
    Image img;
    std::string& b = img.bytes;
    // Reserves the 24-byte header (magic and two copies of the payload size), filled in at the end
    // once the size is known.
    b.assign(24, '\0');
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::size_t at = b.size();
        img.nameAt[names[i]] = at;
        b.resize(at + nameLength(names[i].size()), '\0');
        // Links inside records are payload offsets, file offset minus 24: the next name starts
        // right behind this record, and the last name links to 0.
        putU64(b, at, i + 1 < names.size() ? at - 24 + nameLength(names[i].size()) : 0);
        putU64(b, at + 8, refs[names[i]]);
        std::memcpy(b.data() + at + 16, names[i].data(), names[i].size());
    }
    for (std::size_t ai = 0; ai < appls.size(); ++ai) {
        const ApplSpec& a = appls[ai];
        const std::size_t at = b.size();
        img.applAt.push_back(at);
        img.keyAt.emplace_back();
        b.resize(at + 24, '\0');
        // An application record is next, name offset and first-key offset. The keys follow
        // directly, so the first key's payload offset equals this record's file offset (at + 24 -
        // 24); with no keys 0 is stored.
        putU64(b, at + 8, img.nameAt[a.name] - 24);
        putU64(b, at + 16, a.keys.empty() ? 0 : at + 24 - 24);
        for (std::size_t ki = 0; ki < a.keys.size(); ++ki) {
            const KeySpec& k = a.keys[ki];
            const std::size_t kat = b.size();
            img.keyAt.back().push_back(kat);
            b.resize(kat + keyLength(k.value.size()), '\0');
            // A key record is next, name offset and value length, with the value from byte 32;
            // byte 24 stays zero.
            putU64(b, kat, ki + 1 < a.keys.size() ? kat - 24 + keyLength(k.value.size()) : 0);
            putU64(b, kat + 8, img.nameAt[k.name] - 24);
            putU64(b, kat + 16, k.value.size());
            std::memcpy(b.data() + kat + 32, k.value.data(), k.value.size());
        }
        // Written after the keys, since the next application begins where this one's last key
        // ends; the last application links to 0.
        putU64(b, at, ai + 1 < appls.size() ? b.size() - 24 : 0);
    }
    putU64(b, 0, kMagic);
    // Both copies of the payload size must agree for the parser to accept the file.
    putU64(b, 8, b.size() - 24);
    putU64(b, 16, b.size() - 24);
    return img;
}

struct ParsedName {
    std::uint64_t offset, next, refs;
    std::string text;
};
struct ParsedKey {
    std::uint64_t offset, next, nameOffset;
    std::string name, value;
    int flag;
};
struct ParsedAppl {
    std::uint64_t offset, next, nameOffset, keysOffset;
    std::string name;
    std::vector<ParsedKey> keys;
};
struct Parsed {
    std::uint64_t payload = 0;
    std::vector<ParsedName> names;
    std::vector<ParsedAppl> appls;
    // (application, key) -> value
    std::map<std::pair<std::string, std::string>, std::string> values() const {
        std::map<std::pair<std::string, std::string>, std::string> m;
        for (const ParsedAppl& a : appls) {
            for (const ParsedKey& k : a.keys) m[{a.name, k.name}] = k.value;
        }
        return m;
    }
};

// Parses a profile file strictly: records must follow each other, the
// payload size must be the sum of the record lengths and match the file
// length, every link must name a record, reference counts must match.
testing::AssertionResult parseProfile(const std::string& b, Parsed* out) {
    if (b.size() < 24) return testing::AssertionFailure() << "shorter than the header";
    if (getU64(b, 0) != kMagic) return testing::AssertionFailure() << "magic";
    // size is the payload length from the header; the second copy and the real file length must
    // both match it.
    const std::uint64_t size = getU64(b, 8);
    if (getU64(b, 16) != size) return testing::AssertionFailure() << "second payload size";
    if (b.size() != 24 + size) return testing::AssertionFailure() << "file length " << b.size();
    Parsed p;
    p.payload = size;
    // A payload of 0 is an empty profile, with no names and no applications.
    if (size == 0) {
        *out = p;
        return testing::AssertionSuccess();
    }
    std::map<std::uint64_t, std::size_t> nameIndex;
    std::map<std::uint64_t, std::uint64_t> counted;
    std::uint64_t off = 0;
    for (;;) {
        // A name needs its 16 header bytes and at least one text byte inside the payload, which >=
        // enforces.
        if (off + 16 >= size) return testing::AssertionFailure() << "name at " << off;
        ParsedName n;
        n.offset = off;
        n.next = getU64(b, 24 + off);
        n.refs = getU64(b, 24 + off + 8);
        // c_str stops at the first NUL, or at the string's own terminator when a name runs to the
        // end of the file; the loop below checks that the fill up to the rounded length lies
        // inside the payload.
        n.text = std::string(b.c_str() + 24 + off + 16);
        for (std::uint64_t i = off + 16 + n.text.size() + 1; i < off + nameLength(n.text.size()); ++i) {
            if (i >= size) return testing::AssertionFailure() << "name fill past the end";
        }
        nameIndex[off] = p.names.size();
        p.names.push_back(n);
        const std::uint64_t end = off + nameLength(n.text.size());
        // The first name whose next is 0 ends the name section; the applications start right
        // behind it.
        if (n.next == 0) {
            off = end;
            break;
        }
        // Names must follow each other with no gap or overlap, so a next pointing anywhere else,
        // including back at this record, is rejected and the walk cannot cycle.
        if (n.next != end) return testing::AssertionFailure() << "name next " << n.next;
        off = n.next;
    }
    for (;;) {
        // Each application needs its full 24 bytes, and its name link must hit the start of a
        // parsed name record, not a point inside one or a key.
        if (off + 24 > size) return testing::AssertionFailure() << "application at " << off;
        ParsedAppl a;
        a.offset = off;
        a.next = getU64(b, 24 + off);
        a.nameOffset = getU64(b, 24 + off + 8);
        a.keysOffset = getU64(b, 24 + off + 16);
        if (!nameIndex.count(a.nameOffset)) return testing::AssertionFailure() << "appl name";
        a.name = p.names[nameIndex[a.nameOffset]].text;
        // counted tallies references per name for the comparison with the stored counts at the
        // end.
        ++counted[a.nameOffset];
        off += 24;
        if (a.keysOffset != 0) {
            // Keys must start directly behind their application record.
            if (a.keysOffset != off) return testing::AssertionFailure() << "keys offset";
            for (;;) {
                if (off + 32 > size) return testing::AssertionFailure() << "key at " << off;
                ParsedKey k;
                k.offset = off;
                k.next = getU64(b, 24 + off);
                k.nameOffset = getU64(b, 24 + off + 8);
                const std::uint64_t n = getU64(b, 24 + off + 16);
                // The flag byte is kept so tests can check what the writer stores there.
                k.flag = static_cast<unsigned char>(b[24 + off + 24]);
                // n > size is tested first so that a huge length cannot wrap off + keyLength(n)
                // around and pass the second test.
                if (n > size || off + keyLength(n) > size) {
                    return testing::AssertionFailure() << "key value length " << n;
                }
                if (!nameIndex.count(k.nameOffset)) return testing::AssertionFailure() << "key name";
                k.name = p.names[nameIndex[k.nameOffset]].text;
                ++counted[k.nameOffset];
                k.value = b.substr(24 + off + 32, n);
                a.keys.push_back(k);
                off += keyLength(n);
                if (k.next == 0) break;
                // Keys, like names, must be contiguous: next must point just past this key's
                // rounded length.
                if (k.next != off) return testing::AssertionFailure() << "key next " << k.next;
            }
        }
        p.appls.push_back(a);
        // An application's next is only tested for 0; otherwise parsing goes on at the following
        // record.
        if (a.next == 0) break;
    }
    // Bytes left over after the last record fail the parse.
    if (off != size) return testing::AssertionFailure() << "records end at " << off << " of " << size;
    for (const ParsedName& n : p.names) {
        // A stored count must equal the references found, and a name nobody references must not be
        // in the file at all.
        if (counted[n.offset] != n.refs || n.refs == 0) {
            return testing::AssertionFailure() << "name '" << n.text << "' refs " << n.refs
                                               << ", referenced " << counted[n.offset];
        }
    }
    *out = p;
    return testing::AssertionSuccess();
}

// getData hands back a new[] buffer and the value length. The string takes that length, so
// embedded NUL bytes survive, and a missing value (length 0) gives "".
std::string getValue(jdbcAEProfile& p, const char* key, const char* appl) {
    char* data = nullptr;
    const unsigned long n = p.getData(&data, key, appl);
    std::string v(data != nullptr ? data : "", n);
    delete[] data;
    return v;
}

// ---- Fixture: a private instance directory -----------------------------------

class Profile : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so the array must be writable; each test gets its own
        // empty directory.
        char dir[] = "/tmp/qorprofileXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        // The tests expect profile "t" to live under this directory as t.prf, which prf() names.
        setenv("QOR_INSTANCE_PATH", dir, 1);
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        std::filesystem::remove_all(dir_, ec);
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    std::string prf(const char* name = "t") const { return path(std::string(name) + ".prf"); }
    static std::string readFile(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void writeFile(const std::string& p, const std::string& bytes) {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    static bool exists(const std::string& p) { return std::filesystem::exists(p); }
    static unsigned int modeOf(const std::string& p) {
        struct stat st;
        // Keeps the permission and special bits only; 0 means stat failed.
        return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
    Parsed parsedFile(const char* name = "t") {
        Parsed parsed;
        // A parse failure is recorded, but the test carries on with an empty Parsed.
        EXPECT_TRUE(parseProfile(readFile(prf(name)), &parsed));
        return parsed;
    }

    std::string dir_;
};

// ---- Layout and loading -----------------------------------------------------------

TEST_F(Profile, NewFileHoldsOneApplicationOneKeyAndTheirTwoNames) {
    {
        jdbcAEProfile p("t", 1, 0);
        EXPECT_TRUE(p.isValid());
        EXPECT_TRUE(exists(prf()));  // created by the open
        // The created file has zero bytes, not even a header, until the profile is written.
        EXPECT_EQ(readFile(prf()), "");
        ASSERT_EQ(p.putData("xyz", 3, "alice", "CV03"), 1);
        // names 24 + 24, application 24, key 32 + 3 rounded to 36
        EXPECT_EQ(p.runningSize(), 108u);
        jdbcAEProfile::KeyRecord* k = p.findKey("alice", "CV03", 0);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(jdbcAEProfile::keyFlag(k), 1);  // created since the load
    }
    // The destructor wrote the changed profile. The strict parser reads it back and finds the flag
    // byte written as 0 although the key had 1 in memory.
    Parsed f = parsedFile();
    EXPECT_EQ(f.payload, 108u);
    ASSERT_EQ(f.names.size(), 2u);
    ASSERT_EQ(f.appls.size(), 1u);
    EXPECT_EQ(f.appls[0].name, "CV03");
    ASSERT_EQ(f.appls[0].keys.size(), 1u);
    EXPECT_EQ(f.appls[0].keys[0].name, "alice");
    EXPECT_EQ(f.appls[0].keys[0].value, "xyz");
    EXPECT_EQ(f.appls[0].keys[0].flag, 0);

    // Reloading gives the same value and the same running size, so the size counted in memory
    // matches the file.
    jdbcAEProfile again("t", 1, 0);
    EXPECT_TRUE(again.isValid());
    EXPECT_EQ(getValue(again, "alice", "CV03"), "xyz");
    EXPECT_EQ(again.runningSize(), 108u);
}

TEST_F(Profile, LoadsEveryRecordOfAWrittenFile) {
    // Eight distinct bytes: the value is stored as the long's raw host-order bytes, and getLong
    // must return the same long.
    long big = 0x0102030405060708;
    const std::string bigBytes(reinterpret_cast<const char*>(&big), sizeof big);
    // Covers several keys, a key name (k1) shared by two applications, an application without keys
    // and a 1000-byte value.
    const Image img = buildImage({{"A", {{"k1", "v1"}, {"k2", "value two"}}},
                                  {"B", {{"k1", bigBytes}}},
                                  {"C", {}},
                                  {"D", {{"only", std::string(1000, 'x')}}}});
    writeFile(prf(), img.bytes);
    {
        jdbcAEProfile p("t", 1, 0);
        ASSERT_TRUE(p.isValid());
        // runningSize is the payload size: the file length minus the 24-byte header.
        EXPECT_EQ(p.runningSize(), img.bytes.size() - 24);
        EXPECT_EQ(p.numberOfApplications(), 4);
        EXPECT_EQ(p.numberOfKeys("A"), 2);
        EXPECT_EQ(p.numberOfKeys("B"), 1);
        EXPECT_EQ(p.numberOfKeys("C"), 0);
        EXPECT_EQ(p.numberOfKeys("D"), 1);
        EXPECT_EQ(getValue(p, "k1", "A"), "v1");
        EXPECT_EQ(getValue(p, "k2", "A"), "value two");
        EXPECT_EQ(p.getLong("k1", "B"), big);
        EXPECT_EQ(getValue(p, "only", "D"), std::string(1000, 'x'));
        EXPECT_TRUE(p.containsApplication("C"));
        // k2 exists as a name but only under A; keys are looked up per application.
        EXPECT_FALSE(p.containsKeyName("k2", "B"));
        // The shared name k1 is counted once per reference.
        EXPECT_EQ(jdbcAEProfile::referenceCount(p.findName("k1", 0)), 2);
        EXPECT_FALSE(p.isDirty());
    }
    EXPECT_EQ(readFile(prf()), img.bytes);  // nothing changed, nothing written
}

TEST_F(Profile, EmptyOrNewFileIsAValidEmptyProfile) {
    // A zero-byte file, the state a fresh open leaves, loads as valid and empty.
    writeFile(prf(), "");
    jdbcAEProfile p("t", 1, 0);
    EXPECT_TRUE(p.isValid());
    EXPECT_EQ(p.numberOfApplications(), 0);
    EXPECT_EQ(p.runningSize(), 0u);
}

TEST_F(Profile, BadMagicIsInvalidAndTheFileIsKeptBeforeItIsReplaced) {
    Image img = buildImage({{"CV03", {{"alice", "kept"}}}});
    // Only the magic differs; the rest of the image is well formed.
    putU64(img.bytes, 0, kMagic + 1);
    writeFile(prf(), img.bytes);
    {
        jdbcAEProfile p("t", 1, 0);
        EXPECT_FALSE(p.isValid());
        EXPECT_EQ(p.numberOfApplications(), 0);
    }
    EXPECT_EQ(readFile(prf()), img.bytes);  // only reading: left alone
    EXPECT_FALSE(exists(prf() + ".bad"));
    {
        jdbcAEProfile p("t", 1, 0);
        ASSERT_EQ(p.putData("new", 3, "bob", "CV03"), 1);
        // Writing over an invalid file keeps its old bytes as t.prf.bad. The new file holds only
        // what was put after the failed load, since nothing of the old contents was loaded.
        EXPECT_TRUE(p.writeProfile());
    }
    EXPECT_EQ(readFile(prf() + ".bad"), img.bytes);
    Parsed f = parsedFile();
    using Values = std::map<std::pair<std::string, std::string>, std::string>;
    EXPECT_EQ(f.values(), (Values{{{"CV03", "bob"}, "new"}}));
}

TEST_F(Profile, DeletingTheOnlyKeyLeavesAnApplicationWithoutKeys) {
    writeFile(prf(), buildImage({{"A", {{"k1", "one"}}}, {"B", {{"k2", "two"}}}}).bytes);
    {
        jdbcAEProfile p("t", 1, 0);
        ASSERT_TRUE(p.isValid());
        EXPECT_TRUE(p.deleteElementWithKey("k1", "A"));
    }
    Parsed f = parsedFile();
    ASSERT_EQ(f.appls.size(), 2u);
    EXPECT_EQ(f.appls[0].name, "A");
    // keysOffset 0 marks an application without keys, and the next application follows its 24
    // bytes directly.
    EXPECT_EQ(f.appls[0].keysOffset, 0u);
    EXPECT_EQ(f.appls[1].offset, f.appls[0].offset + 24);  // right behind it
    // k1 lost its only reference and is dropped from the name section.
    for (const ParsedName& n : f.names) EXPECT_NE(n.text, "k1");

    jdbcAEProfile p("t", 1, 0);
    ASSERT_TRUE(p.isValid());
    EXPECT_EQ(p.numberOfKeys("A"), 0);
    EXPECT_EQ(getValue(p, "k2", "B"), "two");
}

TEST_F(Profile, NameWhoseLastReferenceGoesIsNotWritten) {
    // Names in the file: A, k1, k2; k2 is the last one.
    writeFile(prf(), buildImage({{"A", {{"k1", "one"}, {"k2", "two"}}}}).bytes);
    {
        jdbcAEProfile p("t", 1, 0);
        // After the delete, k2's record is still found in memory with count 0; writing leaves it
        // out.
        ASSERT_TRUE(p.deleteElementWithKey("k2", "A"));
        EXPECT_EQ(jdbcAEProfile::referenceCount(p.findName("k2", 0)), 0);
    }
    Parsed f = parsedFile();
    ASSERT_EQ(f.names.size(), 2u);
    EXPECT_EQ(f.names[1].text, "k1");
    // k1 is now the last name, so its next is 0, and the first application follows its record of
    // nameLength(2) = 20 bytes (16 + 2 + 1, rounded up).
    EXPECT_EQ(f.names[1].next, 0u);
    EXPECT_EQ(f.appls[0].offset, f.names[1].offset + nameLength(2));
}

TEST_F(Profile, ReplacingValuesKeepsTheRunningSizeExact) {
    std::uint64_t before = 0;
    {
        jdbcAEProfile p("t", 1, 0);
        // Values grow and shrink in place, and the long key is replaced by another long; the
        // running size must follow every change in length.
        ASSERT_EQ(p.putData("aaaa", 4, "u1", "CV03"), 1);
        ASSERT_EQ(p.putData("bbbbbbbbb", 9, "u1", "CV03"), 1);
        ASSERT_EQ(p.putData("c", 1, "u2", "CV03"), 1);
        ASSERT_EQ(p.putData(std::string(301, 'd').data(), 301, "u2", "CV03"), 1);
        // putData with a long stores its 8 raw bytes.
        ASSERT_EQ(p.putData(7L, "u3", "other"), 1);
        ASSERT_EQ(p.putData(8L, "u3", "other"), 1);
        EXPECT_EQ(p.numberOfKeys("CV03"), 2);
        before = p.runningSize();
    }
    Parsed f = parsedFile();  // checks payload size == sum of the records
    EXPECT_EQ(f.payload, before);
    ASSERT_EQ(f.appls.size(), 2u);
    using Values = std::map<std::pair<std::string, std::string>, std::string>;
    long eight = 8;
    EXPECT_EQ(f.values(), (Values{{{"CV03", "u1"}, "bbbbbbbbb"},
                                  {{"CV03", "u2"}, std::string(301, 'd')},
                                  {{"other", "u3"}, std::string(reinterpret_cast<char*>(&eight), 8)}}));

    jdbcAEProfile p("t", 1, 0);
    EXPECT_EQ(p.runningSize(), f.payload);
    ASSERT_EQ(p.putData("z", 1, "u1", "CV03"), 1);  // shrink a loaded key
    // Replacing a loaded 9-byte value by 1 byte shrinks the key record from keyLength(9) = 44 to
    // keyLength(1) = 36, 8 bytes less.
    EXPECT_EQ(p.runningSize(), f.payload - keyLength(9) + keyLength(1));
}

TEST_F(Profile, NamesAreCaseSensitiveAndNullMeansEmpty) {
    {
        jdbcAEProfile p("t", 1, 0);
        ASSERT_EQ(p.putData("1", 1, "User", "CV03"), 1);
        ASSERT_EQ(p.putData("2", 1, "user", "CV03"), 1);
        // A null key or application name is stored as the empty name, which lookups with "" find
        // after a reload.
        ASSERT_EQ(p.putData("3", 1, nullptr, "CV03"), 1);
        ASSERT_EQ(p.putData("4", 1, "k", nullptr), 1);
        EXPECT_EQ(p.findName(nullptr, 0), p.findName("", 0));
        EXPECT_NE(p.findName("User", 0), p.findName("user", 0));
        // Lookups compare exact bytes, with no case folding.
        EXPECT_EQ(p.findName("USER", 0), nullptr);
    }
    jdbcAEProfile p("t", 1, 0);
    ASSERT_TRUE(p.isValid());
    EXPECT_EQ(getValue(p, "User", "CV03"), "1");
    EXPECT_EQ(getValue(p, "user", "CV03"), "2");
    EXPECT_EQ(getValue(p, "", "CV03"), "3");
    EXPECT_EQ(getValue(p, "k", ""), "4");
    EXPECT_FALSE(p.containsKeyName("USER", "CV03"));
    EXPECT_FALSE(p.containsApplication("cv03"));
}

// ---- Operations ------------------------------------------------------------------------

TEST_F(Profile, ContainsDeleteAndCount) {
    jdbcAEProfile p("t", 1, 0);
    ASSERT_EQ(p.putData("a", 1, "k1", "A"), 1);
    ASSERT_EQ(p.putData("b", 1, "k2", "A"), 1);
    ASSERT_EQ(p.putData("c", 1, "k1", "B"), 1);
    const std::uint64_t withAll = p.runningSize();
    EXPECT_EQ(p.numberOfApplications(), 2);
    EXPECT_EQ(p.numberOfKeys("missing"), 0);
    // Deleting a missing key or application reports false and changes nothing.
    EXPECT_FALSE(p.deleteElementWithKey("k3", "A"));
    EXPECT_FALSE(p.deleteElementWithKey("k1", "missing"));
    EXPECT_FALSE(p.deleteElementWithApplication("missing"));
    EXPECT_EQ(p.findKey("k2", "A", -1), nullptr);  // deletes
    EXPECT_FALSE(p.containsKeyName("k2", "A"));
    // The name record k2 still counts toward the running size; only the 36-byte key record is
    // subtracted.
    EXPECT_EQ(p.runningSize(), withAll - keyLength(1));

    EXPECT_TRUE(p.deleteElementWithApplication("A"));  // with its key k1
    EXPECT_FALSE(p.containsApplication("A"));
    EXPECT_EQ(p.numberOfApplications(), 1);
    EXPECT_EQ(getValue(p, "k1", "B"), "c");
    // Deleting A removed one of k1's two references, and A's own.
    EXPECT_EQ(jdbcAEProfile::referenceCount(p.findName("k1", 0)), 1);
    EXPECT_EQ(jdbcAEProfile::referenceCount(p.findName("A", 0)), 0);
    EXPECT_EQ(p.findAppl("B", -1), nullptr);  // deletes
    EXPECT_EQ(p.numberOfApplications(), 0);
    EXPECT_EQ(jdbcAEProfile::referenceCount(p.findName("k1", 0)), 0);
    // With every count at zero no name is written, the payload is 0 and the file is just the
    // header.
    EXPECT_TRUE(p.writeProfile());

    Parsed f = parsedFile();
    EXPECT_EQ(f.payload, 0u);
}

TEST_F(Profile, LookupsDoNotCreate) {
    jdbcAEProfile p("t", 1, 0);
    // Mode 0 only looks up: missing entries give nullptr and nothing is created, so the profile
    // stays clean and empty.
    EXPECT_EQ(p.findKey("k", "A", 0), nullptr);
    EXPECT_EQ(p.findAppl("A", 0), nullptr);
    EXPECT_EQ(p.getLong("k", "A"), 0);
    char sentinel = 's';
    char* untouched = &sentinel;
    // For a missing key, getData returns 0 and leaves the caller's pointer as it was.
    EXPECT_EQ(p.getData(&untouched, "k", "A"), 0u);
    EXPECT_EQ(untouched, &sentinel);
    EXPECT_EQ(p.findName("A", 0), nullptr);
    EXPECT_FALSE(p.isDirty());
    EXPECT_EQ(p.runningSize(), 0u);
}

TEST_F(Profile, GetLongReadsOnlyTheValue) {
    jdbcAEProfile p("t", 1, 0);
    ASSERT_EQ(p.putData(-5L, "n", "A"), 1);
    EXPECT_EQ(p.getLong("n", "A"), -5);
    ASSERT_EQ(p.putData("\x01\x02", 2, "short", "A"), 1);
    // The expected 0x0201 takes the first byte, 0x01, as the low byte of the long.
    EXPECT_EQ(p.getLong("short", "A"), 0x0201);  // zero-extended, nothing read past it
    unsigned char dest[2] = {0, 0};
    // The void* overload copies the value into the caller's buffer, which must hold its full
    // length.
    EXPECT_EQ(p.getData(static_cast<void*>(dest), "short", "A"), 2u);
    EXPECT_EQ(dest[1], 2);
}

TEST_F(Profile, FailedAllocationKeepsTheOldValue) {
    jdbcAEProfile p("t", 1, 0);
    ASSERT_EQ(p.putData("old", 3, "u", "A"), 1);
    const std::uint64_t size = p.runningSize();
    // With allocations made to fail, putData reports 0, and the old value and the running size
    // must be intact.
    sqloTestFailAllocations(1);
    EXPECT_EQ(p.putData("new value", 9, "u", "A"), 0);
    sqloTestFailAllocations(0);
    EXPECT_EQ(getValue(p, "u", "A"), "old");
    EXPECT_EQ(p.runningSize(), size);
}

TEST_F(Profile, CursorWalksKeysOrApplicationsNewestFirst) {
    jdbcAEProfile p("t", 1, 0);
    ASSERT_EQ(p.putData("1", 1, "k1", "A"), 1);
    ASSERT_EQ(p.putData("2", 1, "k2", "A"), 1);
    ASSERT_EQ(p.putData("3", 1, "k3", "B"), 1);
    // walk collects the cursor's names from first to last.
    auto walk = [](jdbcAEProfile::Cursor& c) {
        std::vector<std::string> seen;
        for (c.setToFirst(); c.isValid(); c.setToNext()) seen.push_back(c.name());
        return seen;
    };
    char appl[] = "A";
    jdbcAEProfile::Cursor keys(p, appl);
    appl[0] = 'B';  // the cursor has its own copy
    // Keys come newest first: k2 was added after k1.
    EXPECT_EQ(walk(keys), (std::vector<std::string>{"k2", "k1"}));
    jdbcAEProfile::Cursor appls(p, nullptr);
    EXPECT_EQ(walk(appls), (std::vector<std::string>{"B", "A"}));
    // A cursor on an absent application is empty from the start and has no name.
    jdbcAEProfile::Cursor none(p, "missing");
    EXPECT_TRUE(walk(none).empty());
    EXPECT_EQ(none.name(), nullptr);
}

// ---- Files around the profile ----------------------------------------------------

TEST_F(Profile, BackupCompanionAndDelete) {
    const Image img = buildImage({{"A", {{"k", "v"}}}});
    writeFile(prf(), img.bytes);
    { jdbcAEProfile p("t", 1, 1); }
    // Opening with 1 as the third argument copied the existing profile to t.bak, byte for byte.
    EXPECT_EQ(readFile(path("t.bak")), img.bytes);

    EXPECT_FALSE(exists(prf("qorjobht")));
    { jdbcAEProfile p("qorjobsm", 1, 0); }
    // Opening qorjobsm created the missing qorjobht.prf, empty.
    EXPECT_TRUE(exists(prf("qorjobht")));
    EXPECT_EQ(readFile(prf("qorjobht")), "");
    writeFile(prf("qorjobht"), img.bytes);
    { jdbcAEProfile p("qorjobsm", 1, 0); }
    EXPECT_EQ(readFile(prf("qorjobht")), img.bytes);  // an existing one stays

    // The backup is removed, so the one found afterwards must come from deleteProfile.
    std::filesystem::remove(path("t.bak"));
    EXPECT_EQ(jdbcAEProfile::deleteProfile("t", 1, 1), SQLO_OK);
    EXPECT_FALSE(exists(prf()));
    EXPECT_EQ(readFile(path("t.bak")), img.bytes);
    // A second delete finds no file.
    EXPECT_EQ(jdbcAEProfile::deleteProfile("t", 1, 0), SQLO_FILE_NOT_FOUND);
}

TEST_F(Profile, PermissionBits) {
    // umask can only be read by setting it, so the old mask is put straight back.
    const mode_t mask = umask(0);
    umask(mask);
    { jdbcAEProfile p("t", 1, 0); }
    EXPECT_EQ(modeOf(prf()), 0640u & ~mask);  // created
    { jdbcAEProfile p("t", 1, 0); }
    // Reopening sets 0664 whatever the umask.
    EXPECT_EQ(modeOf(prf()), 0664u);  // opened existing
    {
        jdbcAEProfile p("t", 1, 0);
        ASSERT_EQ(p.putData("v", 1, "k", "A"), 1);
    }
    EXPECT_EQ(modeOf(prf()), 0664u);  // the replacement keeps them
}

TEST_F(Profile, MissingDirectoryFailsAtOnce) {
    const auto start = std::chrono::steady_clock::now();
    {
        // A path below directories that do not exist: the open fails, and neither it nor the write
        // creates them.
        jdbcAEProfile p("no/such/directory/t", 1, 0);
        EXPECT_FALSE(p.isValid());
        ASSERT_EQ(p.putData("v", 1, "k", "A"), 1);  // in memory only
        EXPECT_FALSE(p.writeProfile());
    }
    // A failed open must not wait or retry; five seconds is a generous bound.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(exists(path("no")));
}

// ---- Damaged files ----------------------------------------------------------------

TEST_F(Profile, DamagedFilesLoadAsInvalid) {
    const Image base = buildImage(
        {{"CV03", {{"alice", "v1"}, {"bob", "value2"}}}, {"X", {{"carl", "c"}}}});
    // File offsets of the records the cases patch. patched writes at a file offset, while the
    // values written are payload offsets (file offset minus 24), like the links in the file.
    const std::size_t alice = base.keyAt[0][0], bob = base.keyAt[0][1];
    const std::size_t appl0 = base.applAt[0], appl1 = base.applAt[1];
    const std::size_t name0 = base.nameAt.at("CV03"), name1 = base.nameAt.at("alice");
    struct Case {
        const char* what;
        std::string bytes;
    };
    auto patched = [&](std::size_t at, std::uint64_t v) {
        std::string b = base.bytes;
        putU64(b, at, v);
        return b;
    };
    // Cuts the payload to a given length and rewrites both size fields, so the header agrees with
    // the shorter file and only the records are broken.
    auto withPayload = [&](std::uint64_t payload) {
        std::string b = base.bytes.substr(0, 24 + payload);
        putU64(b, 8, payload);
        putU64(b, 16, payload);
        return b;
    };
    // end is the payload size, the first payload offset past the last record.
    const std::uint64_t end = base.bytes.size() - 24;
    // Each case breaks one thing. For example, "name without its terminator" keeps 20 payload
    // bytes, ending right after the 4 text bytes of the 24-byte CV03 record and before its NUL.
    const std::vector<Case> cases = {
        {"truncated header", base.bytes.substr(0, 10)},
        {"payload size beyond the file", patched(8, end + 1)},
        {"payload size near 2^64", patched(8, ~std::uint64_t{0} - 8)},
        {"name next past the end", patched(name0, end + 64)},
        {"name next far past the end", patched(name0, std::uint64_t{1} << 62)},
        {"name next at itself", patched(name1, name1 - 24)},
        {"name without its terminator", withPayload(20)},
        {"names only", withPayload(appl0 - 24)},
        {"application name past the end", patched(appl0 + 8, end + 8)},
        {"application name inside a name record", patched(appl0 + 8, name1 - 24 + 4)},
        {"application name at a key record", patched(appl0 + 8, alice - 24)},
        {"keys offset past the end", patched(appl0 + 16, end + 100)},
        {"keys offset elsewhere", patched(appl0 + 16, bob - 24)},
        {"key value overruns the payload", patched(alice + 16, end)},
        {"key value length near 2^64", patched(alice + 16, ~std::uint64_t{0} - 30)},
        {"key next at itself", patched(alice, alice - 24)},
        {"key next back to an earlier key", patched(bob, alice - 24)},
        {"key name past the end", patched(bob + 8, end + 1000)},
        {"more applications announced, none there", patched(appl1, 1)},
        {"last key cut off", withPayload(end - 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(prf(), c.bytes);
        {
            jdbcAEProfile p("t", 1, 0);
            // Any damage makes the whole load invalid: nothing of the file is kept in memory, so
            // even the intact first key reads as 0.
            EXPECT_FALSE(p.isValid());
            EXPECT_EQ(p.numberOfApplications(), 0);
            EXPECT_EQ(p.getLong("alice", "CV03"), 0);
            EXPECT_EQ(p.runningSize(), 0u);
        }
        // Loading a damaged file without writing leaves it byte for byte as it was.
        EXPECT_EQ(readFile(prf()), c.bytes);
    }
}

// Random damage must never lead outside the file's bytes (the sanitizer
// build checks every access) nor into an endless walk.
TEST_F(Profile, RandomDamageIsHandled) {
    const Image base = buildImage({{"CV03", {{"alice", "v1"}, {"bob", std::string(40, 'b')}}},
                                   {"X", {}},
                                   {"Y", {{"alice", "yy"}}}});
    // A fixed seed makes every run apply the same damage.
    std::mt19937 rng(20240611);
    int valid = 0;
    for (int round = 0; round < 400; ++round) {
        std::string b = base.bytes;
        const int edits = 1 + static_cast<int>(rng() % 3);
        for (int e = 0; e < edits; ++e) {
            // Edits only hit the payload, so the header stays intact unless the file is cut below.
            const std::size_t at = 24 + rng() % (b.size() - 24);
            if (rng() % 2 == 0) {
                b[at] = static_cast<char>(rng());
            } else {
                // A plausible offset in an 8-byte field.
                const std::size_t field = 24 + ((at - 24) & ~std::size_t{7});
                if (field + 8 <= b.size()) putU64(b, field, rng() % (b.size() + 16));
            }
        }
        // One round in eight also cuts the file, possibly inside the header.
        if (rng() % 8 == 0) b.resize(rng() % b.size());
        writeFile(prf(), b);
        jdbcAEProfile p("t", 1, 0);
        // Whatever loads as valid must be fully walkable, take a new key and produce a file the
        // strict parser accepts.
        if (!p.isValid()) continue;
        ++valid;
        jdbcAEProfile::Cursor appls(p, nullptr);
        for (appls.setToFirst(); appls.isValid(); appls.setToNext()) {
            jdbcAEProfile::Cursor keys(p, appls.name());
            for (keys.setToFirst(); keys.isValid(); keys.setToNext()) {
                getValue(p, keys.name(), appls.name());
            }
        }
        ASSERT_EQ(p.putData("n", 1, "newkey", "CV03"), 1);
        ASSERT_TRUE(p.writeProfile());
        Parsed f;
        ASSERT_TRUE(parseProfile(readFile(prf()), &f));
    }
    EXPECT_GT(valid, 0);  // some damage only changes values
}

// ---- Interrupted writes ------------------------------------------------------------

// A child process updates the profile under a file size limit that the new
// contents exceed: with the default signal action the limit kills it in the
// middle of the write (like a crash), with the signal ignored the write fails
// (like a full disk). Either way the old file must stay whole.
TEST_F(Profile, InterruptedWriteLeavesTheOldContentsReadable) {
    const Image img = buildImage({{"CV03", {{"alice", "old settings"}, {"bob", "bob's"}}}});
    for (const bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "killed while writing" : "write fails");
        writeFile(prf(), img.bytes);
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            // No core file for the child that is killed.
            struct rlimit noCore = {0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            // 16384 bytes is far below the 100000-byte value, so the new contents cannot be
            // written in full.
            struct rlimit small = {16384, 16384};
            setrlimit(RLIMIT_FSIZE, &small);
            // With the default action SIGXFSZ ends the process in the middle of the write; with it
            // ignored, the write call returns an error instead.
            signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
            const std::string big(100000, 'n');
            jdbcAEProfile p("t", 1, 0);
            // ok needs the put to succeed and the write to fail. _exit ends the child without
            // running p's destructor or the test framework's exit handlers.
            bool ok = p.putData(big.data(), big.size(), "alice", "CV03") == 1 && !p.writeProfile();
            _exit(ok ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (killed) {
            // The killed child never reaches _exit; its status must name SIGXFSZ.
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
        } else {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0);
        }
        // Either way the profile keeps its old bytes and loads with the old value.
        EXPECT_EQ(readFile(prf()), img.bytes);
        jdbcAEProfile p("t", 1, 0);
        EXPECT_TRUE(p.isValid());
        EXPECT_EQ(getValue(p, "alice", "CV03"), "old settings");
    }
    // What a killed writer left behind does not disturb the next update.
    {
        // No limit applies here: the update must succeed over whatever the killed writer left in
        // the directory and keep the untouched key bob.
        jdbcAEProfile p("t", 1, 0);
        ASSERT_EQ(p.putData("new", 3, "alice", "CV03"), 1);
        EXPECT_TRUE(p.writeProfile());
    }
    jdbcAEProfile p("t", 1, 0);
    EXPECT_EQ(getValue(p, "alice", "CV03"), "new");
    EXPECT_EQ(getValue(p, "bob", "CV03"), "bob's");
}

// ---- Several processes ---------------------------------------------------------------

TEST_F(Profile, ConcurrentUpdatesFromSeveralProcessesAreAllKept) {
    // 6 processes × 25 rounds make 150 updates to one profile file, each process writing only its
    // own user.
    constexpr int kProcesses = 6;
    constexpr int kRounds = 25;
    std::vector<pid_t> children;
    for (int i = 0; i < kProcesses; ++i) {
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            std::string user = "user" + std::to_string(i);
            for (int round = 0; round < kRounds; ++round) {
                std::string value = "value " + std::to_string(i) + "/" + std::to_string(round);
                // The settings travel in a QLMessage: the user, a pointer to the value and its
                // length; rc reports the outcome.
                QLMessage update;
                update.userid = user.data();
                update.qlsettings = value.data();
                update.qlSettingsLength = static_cast<std::int32_t>(value.size());
                jdbc_QL_updateSettings(update, JDBC_CV_QL_GRAPH_SETTINGS_ID);
                // Distinct exit codes separate a failed update (10) from a wrong read-back (11).
                if (update.rc != 0) _exit(10);
                // Every other user's latest value must still be there.
                QLMessage check;
                check.userid = user.data();
                // Reads back this process's user right after its update; the retrieved buffer
                // belongs to the caller and is freed with delete[].
                jdbc_QL_retrieveSettings(check, JDBC_CV_QL_GRAPH_SETTINGS_ID);
                const bool same = check.rc == 0 && value == check.qlsettings;
                delete[] check.qlsettings;
                if (!same) _exit(11);
            }
            _exit(0);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    // The settings calls keep their data in the profile named JDBC_CV_PROFILE_NAME, parsed
    // strictly here from the test directory.
    Parsed f = parsedFile(JDBC_CV_PROFILE_NAME);
    std::map<std::pair<std::string, std::string>, std::string> expected;
    for (int i = 0; i < kProcesses; ++i) {
        expected[{"CV03", "user" + std::to_string(i)}] =
            "value " + std::to_string(i) + "/" + std::to_string(kRounds - 1);
    }
    // Every user must end with its last round's value, round 24, under CV03. An update lost to
    // another process's write would leave an older value or none.
    EXPECT_EQ(f.values(), expected);
}

}  // namespace
