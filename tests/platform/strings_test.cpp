// DString, DBuffer and DException of the platform layer.
#include "platform/DException.h"
#include "platform/DString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// ---- DBuffer ------------------------------------------------------------------

struct CompareCase {
    // May be null; the cases expect fromContents to treat null like the empty string.
    const char* contents;
    std::string bytes;  // may hold NULs
    int expected;
};

// Names each case in gtest output and prints null contents as "(null)", since streaming a null
// char pointer is undefined.
void PrintTo(const CompareCase& c, std::ostream* os) {
    *os << '"' << (c.contents ? c.contents : "(null)") << "\" vs " << c.bytes.size() << " bytes";
}

class DBufferCompare : public testing::TestWithParam<CompareCase> {};

// compare answers 0 when contents and bytes are equal, 1 when the contents sort after the bytes
// and 2 when they sort before.
TEST_P(DBufferCompare, AnswersZeroOneOrTwo) {
    const CompareCase& c = GetParam();
    EXPECT_EQ(DBuffer::fromContents(c.contents).compare(c.bytes.data(), c.bytes.size()),
              c.expected)
        << "contents \"" << (c.contents ? c.contents : "(null)") << "\"";
}

// "09.01.0" against "09.00.0" first differs at the fifth byte, '1' above '0', so the answer is 1.
// "SNAP" runs out before "SNAPSHOT" and answers 2. Byte 0xC3 is above 'e' (0x65) only when bytes
// compare unsigned. "abc" is a prefix of the four bytes "abc\0", so it answers 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, DBufferCompare,
    testing::Values(CompareCase{"09.00.0", "09.00.0", 0},
                    CompareCase{"09.01.0", "09.00.0", 1},   // later version sorts after
                    CompareCase{"08.01.0", "09.00.0", 2},   // earlier version sorts before
                    CompareCase{"SNAPSHOT", "SNAPSHOT", 0},
                    CompareCase{"SNAP", "SNAPSHOT", 2},     // a prefix sorts first
                    CompareCase{"SNAPSHOTX", "SNAPSHOT", 1},
                    CompareCase{"", "", 0},
                    CompareCase{nullptr, "", 0},            // null is the empty string
                    CompareCase{nullptr, "a", 2},
                    CompareCase{"a", "", 1},
                    CompareCase{"\xC3\xA9", "e", 1},         // bytes compare unsigned
                    CompareCase{"e", "\xC3\xA9", 2},
                    CompareCase{"abc", std::string("abc\0", 4), 2},  // given bytes may hold NULs
                    CompareCase{"0", "0", 0},
                    CompareCase{"1", "0", 1}));

struct SearchCase {
    const char* contents;
    std::string bytes;
    // One-based position where the search begins; the cases expect values below 1 to act as 1.
    long start;
    long expected;
};

// Unlike CompareCase, contents is never null in these cases, so it is streamed directly.
void PrintTo(const SearchCase& c, std::ostream* os) {
    *os << '"' << c.contents << "\" from " << c.start;
}

class DBufferSearch : public testing::TestWithParam<SearchCase> {};

// search returns the one-based position of the first match at or after start, or 0 when there is
// none.
TEST_P(DBufferSearch, AnswersOneBasedPositionOrZero) {
    const SearchCase& c = GetParam();
    EXPECT_EQ(DBuffer::fromContents(c.contents).search(c.bytes.data(), c.bytes.size(), c.start),
              c.expected)
        << "contents \"" << c.contents << "\" pattern \"" << c.bytes << "\" start " << c.start;
}

// " FROM " begins at zero-based index 8 of "SELECT A FROM T", so the answer is 9. From start 10
// the only hit lies before start, giving 0. "aaab" with "aab" checks that a failed partial match
// at 1 does not skip the real match at 2. An empty pattern finds nothing. A pattern holding a NUL
// cannot match contents built from a C string.
INSTANTIATE_TEST_SUITE_P(
    Cases, DBufferSearch,
    testing::Values(SearchCase{"SELECT A FROM T", " FROM ", 1, 9},
                    SearchCase{"SELECT A FROM T", "SELECT", 1, 1},
                    SearchCase{"SELECT A FROM T", " T", 1, 14},            // at the very end
                    SearchCase{"SELECT A FROM T", " FROM ", 10, 0},        // only before start
                    SearchCase{"SELECT A FROM T", " FROM ", 9, 9},         // start on the hit
                    SearchCase{"SELECT A FROM T", "T", 2, 6},
                    SearchCase{"SELECT A FROM T", "T", 7, 15},
                    SearchCase{"SELECT A FROM T", "T", 0, 6},              // start below 1 is 1
                    SearchCase{"SELECT A FROM T", "T", -5, 6},
                    SearchCase{"SELECT A FROM T", "T", 16, 0},             // past the end
                    SearchCase{"SELECT A FROM T", "T", 1000, 0},
                    SearchCase{"SELECT A FROM T", "select", 1, 0},         // case matters
                    SearchCase{"ab", "abc", 1, 0},                         // longer than contents
                    SearchCase{"", "a", 1, 0},
                    SearchCase{"abc", "", 1, 0},                           // empty pattern
                    SearchCase{"aaab", "aab", 1, 2},
                    SearchCase{"abc", std::string("b\0", 2), 1, 0}));     // NUL is not in contents

// length counts the bytes before the terminator, and null contents count as 0.
TEST(DBuffer, LengthIsTheContentsLength) {
    EXPECT_EQ(DBuffer::fromContents("hello").length(), 5u);
    EXPECT_EQ(DBuffer::fromContents("").length(), 0u);
    EXPECT_EQ(DBuffer::fromContents(nullptr).length(), 0u);
}

TEST(DBuffer, SearchOfNullPatternFindsNothing) {
    // A null pattern finds nothing. Comparing "abc" with zero bytes answers 1 because "abc" sorts
    // after the empty string.
    EXPECT_EQ(DBuffer::fromContents("abc").search(nullptr, 3), 0);
    EXPECT_EQ(DBuffer::fromContents("abc").compare(nullptr, 0), 1);
}

TEST(DBuffer, SearchIsNotQuadratic) {
    // A long run of near misses: a naive search would take 10^10 steps.
    std::string hay(200000, 'a');
    hay += 'b';
    std::string needle(50000, 'a');
    needle += 'b';
    // The haystack is 200001 bytes and the needle 50001, both runs of 'a' ending in 'b'. The only
    // match starts at 200001 - 50001 + 1 = 150001, where the two 'b's line up.
    EXPECT_EQ(DBuffer::fromContents(hay.c_str()).search(needle.data(), needle.size()),
              static_cast<long>(hay.size() - needle.size() + 1));
}

// ---- DString ------------------------------------------------------------------

TEST(DString, ConstructionForms) {
    EXPECT_STREQ(DString().contents(), "");
    EXPECT_TRUE(DString().isEmpty());
    EXPECT_STREQ(DString(static_cast<const char*>(nullptr)).contents(), "");
    EXPECT_STREQ(DString("abc").contents(), "abc");
    EXPECT_EQ(DString("abc").length(), 3u);

    // (bytes, length, pad): exactly length bytes, no terminator needed in the source.
    const char raw[] = {'x', 'y', 'z', 'Q'};
    // The pad form copies exactly three bytes, so 'Q' stays out even though raw has no terminator.
    DString three(raw, 3, ' ');
    EXPECT_STREQ(three.contents(), "xyz");
    EXPECT_EQ(three.length(), 3u);
    EXPECT_STREQ(DString(raw, 0, ' ').contents(), "");
    // Null bytes: length copies of the pad.
    EXPECT_STREQ(DString(nullptr, 4, ' ').contents(), "    ");
    EXPECT_STREQ(DString(nullptr, 2, '*').contents(), "**");
    // An embedded NUL ends the visible contents.
    const char withNul[] = {'a', 'b', '\0', 'c'};
    // Four bytes are copied, but contents() stops at the NUL and length() reports the visible 2,
    // not 4.
    DString cut(withNul, 4, ' ');
    EXPECT_STREQ(cut.contents(), "ab");
    EXPECT_EQ(cut.length(), 2u);
}

TEST(DString, CopyMoveAndAssignKeepValues) {
    DString a("first");
    DString b(a);
    // Uppercasing the copy leaves a unchanged, so the copy holds its own bytes.
    b.upperCase();
    EXPECT_STREQ(a.contents(), "first");
    EXPECT_STREQ(b.contents(), "FIRST");

    DString c(std::move(b));
    EXPECT_STREQ(c.contents(), "FIRST");
    EXPECT_STREQ(b.contents(), "");  // NOLINT: the moved-from string is empty and usable

    c = a;
    EXPECT_STREQ(c.contents(), "first");
    c = c;  // self-assignment keeps the value
    EXPECT_STREQ(c.contents(), "first");
    c = "other";
    EXPECT_STREQ(c.contents(), "other");
    // The source points one byte into c's own buffer. The expected "ther" requires the bytes to be
    // read before the old value is replaced.
    c = c.contents() + 1;  // assigning from its own contents
    EXPECT_STREQ(c.contents(), "ther");
    c = static_cast<const char*>(nullptr);
    EXPECT_TRUE(c.isEmpty());
    // Moving an empty string into a leaves a empty as well.
    a = std::move(c);
    EXPECT_TRUE(a.isEmpty());
}

TEST(DString, Concatenation) {
    DString a("ab");
    EXPECT_STREQ((a + "cd").contents(), "abcd");
    EXPECT_STREQ((a + DString("x")).contents(), "abx");
    // Appending a null pointer appends nothing. a + a reads the object it concatenates, and a
    // itself must stay "ab".
    EXPECT_STREQ((a + static_cast<const char*>(nullptr)).contents(), "ab");
    EXPECT_STREQ((DString() + "").contents(), "");
    EXPECT_STREQ((a + a).contents(), "abab");
    EXPECT_STREQ(a.contents(), "ab");
    EXPECT_EQ((a + "cd").length(), 4u);
}

struct WordCase {
    const char* text;
    unsigned int count;
    std::vector<std::string> words;  // words 1..count
};

void PrintTo(const WordCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class DStringWords : public testing::TestWithParam<WordCase> {};

TEST_P(DStringWords, SplitOnBlanks) {
    const WordCase& c = GetParam();
    DString s(c.text);
    // numWords counts runs of characters between spaces. Only the space splits, so a tab stays
    // inside its word.
    EXPECT_EQ(s.numWords(), c.count);
    for (unsigned int i = 0; i < c.words.size(); ++i) {
        EXPECT_STREQ(s.word(i + 1).contents(), c.words[i].c_str()) << "word " << i + 1;
    }
    // Index 0 and any index past the last word both give an empty string instead of failing.
    EXPECT_STREQ(s.word(c.count + 1).contents(), "");  // past the last
    EXPECT_STREQ(s.word(0).contents(), "");            // words count from 1
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DStringWords,
    testing::Values(WordCase{"", 0, {}}, WordCase{"   ", 0, {}}, WordCase{"one", 1, {"one"}},
                    WordCase{"  one  ", 1, {"one"}},
                    WordCase{"SELECT  A FROM   T ", 4, {"SELECT", "A", "FROM", "T"}},
                    WordCase{"a\tb c", 2, {"a\tb", "c"}}));  // only blanks split

TEST(DString, SubStringIsTheTailFromOneBasedPosition) {
    DString s("abcdef");
    // subString(n) returns the tail from one-based n, with 0 acting like 1. 7 is one past the six
    // bytes and gives empty, and so does the largest size_t.
    EXPECT_STREQ(s.subString(1).contents(), "abcdef");
    EXPECT_STREQ(s.subString(0).contents(), "abcdef");
    EXPECT_STREQ(s.subString(3).contents(), "cdef");
    EXPECT_STREQ(s.subString(6).contents(), "f");
    EXPECT_STREQ(s.subString(7).contents(), "");
    EXPECT_STREQ(s.subString(static_cast<std::size_t>(-1)).contents(), "");
    EXPECT_STREQ(DString().subString(2).contents(), "");
}

TEST(DString, StripRemovesOuterBlanksOnly) {
    EXPECT_STREQ(DString("  BASICS  ").strip().contents(), "BASICS");
    EXPECT_STREQ(DString("A B").strip().contents(), "A B");
    // Only spaces at the two ends are removed: an all-blank string becomes empty and a leading tab
    // is kept.
    EXPECT_STREQ(DString("      ").strip().contents(), "");
    EXPECT_STREQ(DString("").strip().contents(), "");
    EXPECT_STREQ(DString("\tx ").strip().contents(), "\tx");
    DString original(" keep ");
    original.strip();
    EXPECT_STREQ(original.contents(), " keep ");  // a copy, the original stays
}

TEST(DString, UpperCaseOnlyAsciiLettersInPlace) {
    // Only ASCII a to z change; '.', '_', digits and the bytes 0xC3 0xA9 pass through as they are.
    DString s("select a.b_1 from t\xC3\xA9");
    DString& same = s.upperCase();
    // upperCase works in place and returns the same object, so calls can be chained.
    EXPECT_EQ(&same, &s);
    EXPECT_STREQ(s.contents(), "SELECT A.B_1 FROM T\xC3\xA9");
    DString empty;
    EXPECT_STREQ(empty.upperCase().contents(), "");
}

// ---- DException ---------------------------------------------------------------

TEST(DException, CarriesTextIdAndSeverity) {
    // Takes the text, a message id and a severity.
    DException e("JDBC_CV_NO_EXCEPTION", 0, DException::SeverityNone);
    EXPECT_STREQ(e.text(), "JDBC_CV_NO_EXCEPTION");
    EXPECT_STREQ(e.text(0), "JDBC_CV_NO_EXCEPTION");
    // Any index other than 0 gives an empty string.
    EXPECT_STREQ(e.text(1), "");  // only the main text is kept
    EXPECT_EQ(e.messageId(), 0u);
    EXPECT_EQ(e.severity(), DException::SeverityNone);

    DException other("SNAPSHOT_CORRUPTED", 7, DException::SeverityError);
    // setText copies the given text.
    e.setText(other.text(0));
    EXPECT_STREQ(e.text(), "SNAPSHOT_CORRUPTED");
    // The argument points into the buffer being replaced, and the value must survive the
    // replacement.
    e.setText(e.text());  // its own text
    EXPECT_STREQ(e.text(), "SNAPSHOT_CORRUPTED");
    // A null text is stored as the empty string.
    e.setText(nullptr);
    EXPECT_STREQ(e.text(), "");

    // The copy keeps text, id and severity of its own, so changing other afterwards leaves the
    // copy as it was.
    DException copy(other);
    other.setText("changed");
    EXPECT_STREQ(copy.text(), "SNAPSHOT_CORRUPTED");
    EXPECT_EQ(copy.messageId(), 7u);
    EXPECT_EQ(copy.severity(), DException::SeverityError);
    // Assignment replaces all three values, taking e's empty text and id 0.
    copy = e;
    EXPECT_STREQ(copy.text(), "");
    EXPECT_EQ(copy.messageId(), 0u);
    DException nullText(nullptr, 1, DException::SeverityWarning);
    EXPECT_STREQ(nullText.text(), "");
}

}  // namespace
