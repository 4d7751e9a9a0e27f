// The zip container reader: locating the directory, looking members up, unpacking them, and the
// errors of short, broken and unsupported archives.
#include "core/import/ZipArchive.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "support/ZipWriter.hpp"

namespace zip_archive_test {

using namespace lumetrax;
using lumetrax::testsupport::ZipWriter;
using lumetrax::XLSXReader::XLSXError;

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string text(const std::optional<Bytes>& b) {
    return b ? std::string(b->begin(), b->end()) : "<none>";
}

// Only the constructor runs inside the try, so the error must come from reading the directory.
// missingPart is just a value to return after the failure is recorded; no test here expects it.
XLSXError::Case openError(const Bytes& data) {
    try {
        ZipArchive archive(data);
    } catch (const XLSXError& e) {
        return e.errorCase();
    }
    ADD_FAILURE() << "archive opened";
    return XLSXError::Case::missingPart;
}

XLSXError::Case entryError(const Bytes& data, const std::string& name) {
    // The archive is opened outside the try on purpose. If opening fails, the exception leaves
    // this function and fails the test, instead of passing for an error of the member.
    ZipArchive archive(data);
    try {
        (void)archive.entry(name);
    } catch (const XLSXError& e) {
        return e.errorCase();
    }
    ADD_FAILURE() << "member read";
    return XLSXError::Case::missingPart;
}

// The signature followed by zeros up to 22 bytes, the length of an end record without a comment:
// no records, directory offset 0, comment length 0.
Bytes emptyEndRecord() {
    Bytes b{0x50, 0x4B, 0x05, 0x06};
    b.resize(22, 0);
    return b;
}

}  // namespace

// An end record takes at least 22 bytes, so 21 is the longest input that can be refused by its
// length alone.
TEST(ZipArchive, TwentyOneBytesAreNotAZip) {
    EXPECT_EQ(openError(Bytes(21, 0x50)), XLSXError::Case::notAZip);
    EXPECT_EQ(openError(Bytes{}), XLSXError::Case::notAZip);
}

// An archive without members is valid. Looking up a name then gives an empty optional and does not
// throw.
TEST(ZipArchive, BareEndRecordIsAnEmptyArchive) {
    ZipArchive archive(emptyEndRecord());
    EXPECT_TRUE(archive.entries().empty());
    EXPECT_FALSE(archive.entry("anything").has_value());
}

TEST(ZipArchive, NoEndRecordIsNotAZip) {
    EXPECT_EQ(openError(Bytes(4000, 0x41)), XLSXError::Case::notAZip);
}

// One member of each supported method. Method 8 is deflate, and the recorded size must be that of
// the text before packing.
TEST(ZipArchive, StoredAndDeflatedMembersRoundTrip) {
    ZipWriter w;
    w.stored("a.txt", "plain text");
    std::string big;
    for (int i = 0; i < 2000; ++i) big += "row " + std::to_string(i) + "\n";
    w.deflated("dir/b.xml", big);
    ZipArchive archive(w.build());
    ASSERT_EQ(archive.entries().size(), 2u);
    EXPECT_EQ(text(archive.entry("a.txt")), "plain text");
    EXPECT_EQ(text(archive.entry("dir/b.xml")), big);
    EXPECT_EQ(archive.entries().at("dir/b.xml").method, 8);
    EXPECT_EQ(archive.entries().at("dir/b.xml").uncompressedSize, static_cast<std::int64_t>(big.size()));
}

TEST(ZipArchive, LongestCommentStillFindsTheEndRecord) {
    ZipWriter w;
    w.stored("x", "1");
    // The comment length is a 16-bit field, so 65535 is its maximum. The end record then starts 22
    // + 65535 = 65557 bytes before the end, the furthest point the search has to reach.
    w.comment.assign(65535, 'c');
    ZipArchive archive(w.build());
    EXPECT_EQ(text(archive.entry("x")), "1");
}

TEST(ZipArchive, EndRecordTooFarFromTheEndIsNotAZip) {
    ZipWriter w;
    w.stored("x", "1");
    Bytes data = w.build();
    // Trailing bytes beyond the longest possible comment push the record out of reach.
    data.insert(data.end(), 65536, 0);
    // The record now starts 22 + 65536 = 65558 bytes before the end, one byte further than the
    // longest comment allows.
    EXPECT_EQ(openError(data), XLSXError::Case::notAZip);
}

TEST(ZipArchive, SignatureInsideTheCommentNearestTheEndWins) {
    ZipWriter w;
    w.stored("x", "1");
    Bytes data = w.build();
    // A fake empty end record inside the comment: it is the occurrence nearest the end.
    Bytes fake = emptyEndRecord();
    std::string comment(fake.begin(), fake.end());
    // With no comment, the last two bytes of the data are the comment length, low byte first.
    // Setting it to 22 makes the appended record a proper comment of the real one, and still the
    // fake record is used, so x is not listed.
    data[data.size() - 2] = static_cast<std::uint8_t>(comment.size());
    data.insert(data.end(), fake.begin(), fake.end());
    ZipArchive archive(data);
    EXPECT_TRUE(archive.entries().empty());
}

TEST(ZipArchive, TooManyRecordsOrDirectoryOutsideTheDataIsCorrupt) {
    ZipWriter more;
    more.stored("x", "1");
    // The end record promises two directory records where there is one, so reading the second runs
    // into bytes that are no such record.
    more.recordCount = 2;
    EXPECT_EQ(openError(more.build()), XLSXError::Case::corrupt);

    ZipWriter outside;
    outside.stored("x", "1");
    // Close to the largest 32-bit value but not 0xFFFFFFFF, which would mark the offset as kept in
    // a ZIP64 record.
    outside.directoryOffset = 0xFFFFFFF0u;
    EXPECT_EQ(openError(outside.build()), XLSXError::Case::corrupt);

    ZipWriter wrongSignature;
    wrongSignature.stored("x", "1");
    wrongSignature.directoryOffset = 0;  // points at a local header
    EXPECT_EQ(openError(wrongSignature.build()), XLSXError::Case::corrupt);
}

TEST(ZipArchive, NameLongerThanTheDataIsCorrupt) {
    ZipWriter w;
    w.stored("name", "1");
    Bytes data = w.build();
    // The directory record's name length (offset 28) made to run past the end of the file.
    const std::size_t directory = 30 + 4 + 1;
    data[directory + 28] = 0xFF;
    data[directory + 29] = 0xFF;
    EXPECT_EQ(openError(data), XLSXError::Case::corrupt);
}

TEST(ZipArchive, LaterRecordOfTheSameNameReplacesTheEarlier) {
    ZipWriter w;
    w.stored("x", "first");
    w.stored("x", "second");
    ZipArchive archive(w.build());
    EXPECT_EQ(archive.entries().size(), 1u);
    EXPECT_EQ(text(archive.entry("x")), "second");
}

// An exact match goes first and case is ignored only when there is none. Otherwise Exact.XML and
// exact.xml, which differ in case alone, could be returned for each other.
TEST(ZipArchive, CaseInsensitiveFallbackAndMissingName) {
    ZipWriter w;
    w.stored("xl/workbook.xml", "<workbook/>");
    w.stored("Exact.XML", "exact");
    w.stored("exact.xml", "lower");
    ZipArchive archive(w.build());
    EXPECT_EQ(text(archive.entry("XL/Workbook.xml")), "<workbook/>");
    EXPECT_EQ(text(archive.entry("exact.xml")), "lower");
    EXPECT_EQ(text(archive.entry("Exact.XML")), "exact");
    EXPECT_FALSE(archive.entry("xl/styles.xml").has_value());
}

TEST(ZipArchive, InvalidUtf8InNamesIsReplaced) {
    ZipWriter w;
    // 0xFF never occurs in UTF-8, so it is replaced by U+FFFD, the bytes EF BF BD. The literals
    // are split because a b directly after \xFF would be read as another hex digit.
    w.stored(std::string("a\xFF"
                         "b"),
             "1");
    ZipArchive archive(w.build());
    EXPECT_TRUE(
        archive.entries().contains("a\xEF\xBF\xBD"
                                   "b"));
}

// The content would fail to decode, so a present but empty member shows that a recorded size of 0
// is answered without decoding.
TEST(ZipArchive, DeflatedMemberRecordedEmptyIsEmptyWithoutDecoding) {
    ZipWriter w;
    auto& m = w.stored("x", "this is not deflate data");
    m.method = 8;
    m.uncompressedSize = 0;
    ZipArchive archive(w.build());
    auto member = archive.entry("x");
    ASSERT_TRUE(member.has_value());
    EXPECT_TRUE(member->empty());
}

// For a stored member the compressed size alone decides how many bytes are taken; the recorded 999
// neither extends the result nor causes an error.
TEST(ZipArchive, StoredMemberGivesCompressedSizeBytesWhateverTheRecordedSize) {
    ZipWriter w;
    auto& m = w.stored("x", "12345");
    m.uncompressedSize = 999;
    ZipArchive archive(w.build());
    EXPECT_EQ(text(archive.entry("x")), "12345");
}

TEST(ZipArchive, LocalExtraFieldLengthIsHonoured) {
    ZipWriter w;
    auto& m = w.deflated("x", "content after a local extra field");
    // The two lengths differ so that they cannot be confused: the data starts after the extra
    // field of the local header. With the directory's 3 in place of 17 the reader would start 14
    // bytes too early.
    m.localExtraLength = 17;
    m.centralExtraLength = 3;
    ZipArchive archive(w.build());
    EXPECT_EQ(text(archive.entry("x")), "content after a local extra field");
}

// The archive opens normally, since entryError would not catch an error from the constructor. The
// method matters only once the member is read.
TEST(ZipArchive, MethodTwelveIsUnsupported) {
    ZipWriter w;
    w.stored("x", "bz").method = 12;
    EXPECT_EQ(entryError(w.build(), "x"), XLSXError::Case::unsupportedCompression);
}

struct SizeCase {
    const char* label;
    std::int64_t uncompressedDelta;  // added to the true size
    // Cuts the packed bytes in half and records the shorter length, so the member lies within the
    // file and the stream itself is what ends early.
    bool truncateStream;
    XLSXError::Case expected;
};

class ZipWrongSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ZipWrongSizes, DeflatedMemberNotMatchingItsRecordIsCorrupt) {
    const SizeCase& c = GetParam();
    std::string content;
    // 500 numbers of at most three digits and a comma, a little under 2000 bytes of varied text.
    for (int i = 0; i < 500; ++i) content += std::to_string(i * 7919 % 1000) + ",";
    ZipWriter w;
    auto& m = w.deflated("x", content);
    // The sum is made in 64 bits so that negative deltas work. The largest delta, 0xFFFF0000,
    // leaves 65535 below the 32-bit limit, so the result still fits when cast back.
    m.uncompressedSize =
        static_cast<std::uint32_t>(static_cast<std::int64_t>(m.uncompressedSize) + c.uncompressedDelta);
    if (c.truncateStream) {
        m.content.resize(m.content.size() / 2);
        m.compressedSize = static_cast<std::uint32_t>(m.content.size());
    }
    EXPECT_EQ(entryError(w.build(), "x"), c.expected);
}

// The outcome depends on the recorded size. If it is possible for the packed length, the member is
// decoded and any difference, even one byte, is corrupt. A size that deflate could not reach from
// so few bytes is tooLarge.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZipWrongSizes,
    ::testing::Values(SizeCase{"DecodesToFewerBytesThanRecorded", 10, false, XLSXError::Case::corrupt},
                      SizeCase{"TruncatedStream", 0, true, XLSXError::Case::corrupt},
                      SizeCase{"DecodesToOneByteMoreThanRecorded", -1, false, XLSXError::Case::corrupt},
                      SizeCase{"DecodesToTwiceTheRecordedSize", -1000, false, XLSXError::Case::corrupt},
                      SizeCase{"RecordedSizeBeyondDeflateRatio", 100'000'000, false, XLSXError::Case::tooLarge},
                      SizeCase{"RecordedSizeNearFourGiB", 0xFFFF0000LL, false, XLSXError::Case::tooLarge}),
    [](const auto& info) { return std::string(info.param.label); });

// A recorded size beyond the bound is refused with the bound it passes: the packed size times the
// deflate ratio, or the largest member for a member large enough that the ratio allows more.
// A size recorded in a ZIP64 field is bounded alike.
TEST(ZipArchive, RecordedSizeBeyondTheBoundIsRefusedWithTheBound) {
    // Returns the whole error and not just its case, so that the comparisons below check the limit
    // it carries as well.
    const auto refusal = [](std::size_t packed, std::uint64_t recorded,
                            bool zip64 = false) -> std::optional<XLSXError> {
        ZipWriter w;
        auto& m = w.stored("x", std::string(packed, 'p'));
        m.method = 8;
        // The cast drops the upper half of larger values. That is harmless for the ZIP64 cases,
        // where the true value is put into slot 0 of zip64Values below.
        m.uncompressedSize = static_cast<std::uint32_t>(recorded);
        if (zip64) {
            m.zip64 = ZipWriter::zip64All;
            m.zip64Values[0] = recorded;
            w.zip64End = true;
        }
        ZipArchive archive(w.build());
        try {
            (void)archive.entry("x");
        } catch (const XLSXError& e) {
            return e;
        }
        return std::nullopt;
    };
    // 100 packed bytes times 1032 give 103'200, so 103'201 is the first size refused.
    EXPECT_EQ(refusal(100, 103'201), XLSXError::tooLarge(103'200));
    EXPECT_EQ(refusal(100, 0xFFFF0000u), XLSXError::tooLarge(103'200));
    // Here the ratio would allow 1'135'200'000 bytes, more than 1 << 30 = 1'073'741'824, so the
    // fixed maximum applies.
    EXPECT_EQ(refusal(1'100'000, 0x80000000u), XLSXError::tooLarge(std::uint64_t{1} << 30));
    // At the bound the member is unpacked, and these bytes are no deflate stream.
    EXPECT_EQ(refusal(100, 103'200), XLSXError::corrupt());
    // The lower 32 bits of this value are zero. Were it cut to 32 bits, the member would count as
    // empty and be returned without an error. The next value would be -1 if taken as signed.
    EXPECT_EQ(refusal(100, std::uint64_t{5} << 32, true), XLSXError::tooLarge(103'200));
    EXPECT_EQ(refusal(100, 0xFFFFFFFFFFFFFFFFu, true), XLSXError::tooLarge(103'200));
    EXPECT_EQ(refusal(1'100'000, 3'200'000'000u, true), XLSXError::tooLarge(std::uint64_t{1} << 30));
    EXPECT_EQ(refusal(100, 103'200, true), XLSXError::corrupt());
}

// ZIP64 ---------------------------------------------------------------------------------------------

// Members whose directory records carry saturated fields, their values in a ZIP64 field, read
// exactly like the same members recorded plainly; with the end record's count and directory offset
// saturated too, from the ZIP64 end record.
struct Zip64Case {
    const char* label;
    unsigned fields;
    bool endRecord;

    friend void PrintTo(const Zip64Case& c, std::ostream* out) { *out << c.label; }
};

class ZipArchiveZip64 : public ::testing::TestWithParam<Zip64Case> {};

TEST_P(ZipArchiveZip64, MembersReadLikeTheirPlainTwins) {
    const Zip64Case& c = GetParam();
    std::string big;
    for (int i = 0; i < 2000; ++i) big += "row " + std::to_string(i) + "\n";
    // Builds the same three members both ways, so that the twins differ only in how sizes and
    // offsets are recorded. The empty member c covers sizes of zero in ZIP64 fields.
    const auto archive = [&](bool wide) {
        ZipWriter w;
        w.stored("a.txt", "plain text").zip64 = wide ? c.fields : 0;
        w.deflated("dir/b.xml", big).zip64 = wide ? c.fields : 0;
        w.stored("c", "").zip64 = wide ? c.fields : 0;
        w.zip64End = wide && c.endRecord;
        return w.build();
    };
    const ZipArchive plain(archive(false)), wide(archive(true));
    ASSERT_EQ(wide.entries().size(), 3u);
    for (const auto& [name, entry] : plain.entries()) {
        SCOPED_TRACE(name);
        const ZipArchive::Entry& w = wide.entries().at(name);
        EXPECT_EQ(w.method, entry.method);
        EXPECT_EQ(w.compressedSize, entry.compressedSize);
        EXPECT_EQ(w.uncompressedSize, entry.uncompressedSize);
        EXPECT_EQ(text(wide.entry(name)), text(plain.entry(name)));
    }
    // The loop only compares the twins with each other; this line ties them to the real content,
    // in case both were wrong in the same way.
    EXPECT_EQ(text(wide.entry("dir/b.xml")), big);
}

// The partial combinations matter because a ZIP64 field holds just the values whose plain fields
// are saturated. A value's place therefore depends on which others are there, and fixed positions
// would fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZipArchiveZip64,
    ::testing::Values(Zip64Case{"EndRecordOnly", 0, true}, Zip64Case{"Sizes", ZipWriter::zip64Sizes, false},
                      Zip64Case{"UncompressedSizeOnly", ZipWriter::zip64Uncompressed, false},
                      Zip64Case{"CompressedSizeAndDisk", ZipWriter::zip64Compressed | ZipWriter::zip64Disk, false},
                      Zip64Case{"OffsetOnly", ZipWriter::zip64Offset, true},
                      Zip64Case{"EverythingWithEndRecord", ZipWriter::zip64All, true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ZipArchive, Zip64ValuesBeyondThirtyTwoBitsAreKept) {
    ZipWriter w;
    auto& m = w.stored("x", "abc");
    m.zip64 = ZipWriter::zip64All;
    // The slots are uncompressed size, compressed size, local header offset and disk. Each of the
    // first three has zero in its lower 32 bits, so a cut value would show up as 0. Opening
    // succeeds although nothing lies at these places, as a member's bounds are checked when it is
    // read.
    m.zip64Values = {std::uint64_t{5} << 32, std::uint64_t{6} << 32, std::uint64_t{7} << 32, 3};
    ZipArchive archive(w.build());
    const ZipArchive::Entry& e = archive.entries().at("x");
    EXPECT_EQ(e.uncompressedSize, std::int64_t{5} << 32);
    EXPECT_EQ(e.compressedSize, std::int64_t{6} << 32);
    EXPECT_EQ(e.localHeaderOffset, std::int64_t{7} << 32);
}

// Saturated fields whose ZIP64 field is missing keep their saturated values, as older writers that
// knew nothing of ZIP64 meant them; a member of that recorded size is then beyond the data.
TEST(ZipArchive, SaturatedFieldsWithoutAZip64FieldStandAsWritten) {
    ZipWriter w;
    auto& m = w.stored("x", "abc");
    m.compressedSize = 0xFFFFFFFFu;
    ZipArchive archive(w.build());
    EXPECT_EQ(archive.entries().at("x").compressedSize, 0xFFFFFFFF);
    EXPECT_EQ(entryError(w.build(), "x"), XLSXError::Case::corrupt);
}

struct BrokenZip64Case {
    const char* label;
    // Called on a writer that already holds one valid member, x, with everything in ZIP64 form.
    // Each case spoils a single thing, so the refusal can be put down to it.
    std::function<void(ZipWriter&)> falsify;
    bool failsToOpen;  // else the member fails to be taken
    XLSXError::Case expected;

    friend void PrintTo(const BrokenZip64Case& c, std::ostream* out) { *out << c.label; }
};

class ZipArchiveBrokenZip64 : public ::testing::TestWithParam<BrokenZip64Case> {};

TEST_P(ZipArchiveBrokenZip64, IsRefusedWithoutReadingOutsideTheData) {
    const BrokenZip64Case& c = GetParam();
    ZipWriter w;
    auto& m = w.deflated("x", "some content to deflate, some content to deflate");
    m.zip64 = ZipWriter::zip64All;
    w.zip64End = true;
    c.falsify(w);
    const Bytes data = w.build();
    EXPECT_EQ(c.failsToOpen ? openError(data) : entryError(data, "x"), c.expected);
}

// 2^64 - 16, chosen for its arithmetic: adding a 30-byte header wraps around to 14, which a check
// of the form offset + length <= size would accept. As a signed number it is -16.
constexpr std::uint64_t beyondAnyFile = 0xFFFFFFFFFFFFFFF0u;

// Damage to the directory or to its ZIP64 records stops the archive from opening, while a false
// offset or size of one member shows only when that member is taken. An uncompressed size past the
// bound is tooLarge; one byte too few is corrupt, because the stream then holds more than its
// record says.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZipArchiveBrokenZip64,
    ::testing::Values(
        BrokenZip64Case{"FieldShortOfTheDiskStart", [](ZipWriter& w) { w.members[0].zip64Cut = 1; }, true,
                        XLSXError::Case::corrupt},
        BrokenZip64Case{"FieldShortOfTheSizes", [](ZipWriter& w) { w.members[0].zip64Cut = 20; }, true,
                        XLSXError::Case::corrupt},
        BrokenZip64Case{"LocatorPointingOutside", [](ZipWriter& w) { w.zip64EndOffset = beyondAnyFile; }, true,
                        XLSXError::Case::corrupt},
        BrokenZip64Case{"LocatorPointingAtAMember", [](ZipWriter& w) { w.zip64EndOffset = 0; }, true,
                        XLSXError::Case::corrupt},
        BrokenZip64Case{"RecordCountBeyondTheData", [](ZipWriter& w) { w.zip64RecordCount = beyondAnyFile; }, true,
                        XLSXError::Case::corrupt},
        BrokenZip64Case{"RecordCountOneTooMany", [](ZipWriter& w) { w.zip64RecordCount = 2; }, true,
                        XLSXError::Case::corrupt},
        BrokenZip64Case{"DirectoryOffsetOutside", [](ZipWriter& w) { w.zip64DirectoryOffset = beyondAnyFile; }, true,
                        XLSXError::Case::corrupt},
        BrokenZip64Case{"LocalHeaderOffsetOutside", [](ZipWriter& w) { w.members[0].zip64Values[2] = beyondAnyFile; },
                        false, XLSXError::Case::corrupt},
        BrokenZip64Case{"CompressedSizeOutside", [](ZipWriter& w) { w.members[0].zip64Values[1] = beyondAnyFile; },
                        false, XLSXError::Case::corrupt},
        BrokenZip64Case{"UncompressedSizeBeyondTheBound",
                        [](ZipWriter& w) { w.members[0].zip64Values[0] = beyondAnyFile; }, false,
                        XLSXError::Case::tooLarge},
        BrokenZip64Case{"UncompressedSizeOneShort",
                        [](ZipWriter& w) { w.members[0].zip64Values[0] = w.members[0].uncompressedSize - 1; }, false,
                        XLSXError::Case::corrupt}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ZipArchive, StreamLongerThanRecordedIsCorruptNotCutShort) {
    // Taking the first bytes would hand on a member that is not what the file holds.
    ZipWriter w;
    // 16 bytes recorded as 10. Each member's record is finished with before the next member is
    // added, so it does not matter whether adding one moves the others.
    auto& m = w.deflated("x", "0123456789abcdef");
    m.uncompressedSize = 10;
    std::string numbers;
    for (int i = 0; numbers.size() < 300'000; ++i) numbers += std::to_string(i * 7919 % 100'003) + ",";
    // The surplus is only the four bytes of "tail" after more than 300'000 matching ones, so it
    // comes to light at the very end of a long stream.
    auto& big = w.deflated("big", numbers + "tail");
    big.uncompressedSize = static_cast<std::uint32_t>(numbers.size());
    w.deflated("exact", "0123456789abcdef");
    const Bytes data = w.build();
    EXPECT_EQ(entryError(data, "x"), XLSXError::Case::corrupt);
    EXPECT_EQ(entryError(data, "big"), XLSXError::Case::corrupt);
    EXPECT_EQ(text(ZipArchive(data).entry("exact")), "0123456789abcdef");
}

TEST(ZipArchive, BrokenDeflateDataIsCorrupt) {
    ZipWriter w;
    // The first three bits of 0xFF announce a final block of the reserved type, which no decoder
    // accepts. The recorded 100 is well below 6 * 1032, so it is the decoding that fails and not
    // the size bound.
    auto& m = w.stored("x", std::string("\xFF\xFF\xFF\xFF\xFF\xFF", 6));
    m.method = 8;
    m.uncompressedSize = 100;
    EXPECT_EQ(entryError(w.build(), "x"), XLSXError::Case::corrupt);
}

TEST(ZipArchive, MemberDataOutsideTheFileIsCorrupt) {
    ZipWriter header;
    auto& m = header.stored("x", "abc");
    // The record claims 1000 bytes where the whole file is much shorter, so the end of the member
    // has to be checked as well as its start.
    m.compressedSize = 1000;
    EXPECT_EQ(entryError(header.build(), "x"), XLSXError::Case::corrupt);

    // The local header offset itself beyond the data.
    ZipWriter offset;
    offset.stored("x", "abc");
    Bytes data = offset.build();
    // The directory follows 30 bytes of local header, 1 of name and 3 of content. The offset field
    // fills bytes 42 to 45 of the record, low byte first, so the two changes turn 0 into
    // 0x7F0000F0, far beyond the data but still positive as a signed 32-bit number.
    const std::size_t directory = 30 + 1 + 3;
    data[directory + 42] = 0xF0;
    data[directory + 45] = 0x7F;
    EXPECT_EQ(entryError(data, "x"), XLSXError::Case::corrupt);
}

// Counterpart to the refusals above: the bound of 1032 must not turn away real data that deflate
// packs nearly that tightly.
TEST(ZipArchive, HighlyCompressibleMemberWithinTheRatioUnpacks) {
    // A megabyte of one byte compresses about 1000-fold: a genuine member close to the bound.
    const std::string zeros(1 << 20, '0');
    ZipWriter w;
    w.deflated("z", zeros, 9);
    ZipArchive archive(w.build());
    EXPECT_EQ(archive.entry("z")->size(), zeros.size());
}

// In UTF-8 the two cases of the umlaut are C3 84 and C3 A4, so folding only the letters A to Z
// would leave the names different.
TEST(ZipArchive, CaseInsensitiveFallbackBeyondASCII) {
    ZipWriter w;
    w.stored("xl/Ärger.XML", "umlaut");
    ZipArchive archive(w.build());
    EXPECT_EQ(text(archive.entry("XL/ärger.xml")), "umlaut");
    ZipArchive copy = archive;  // the look-up survives copying
    EXPECT_EQ(text(copy.entry("xl/ÄRGER.xml")), "umlaut");
}

}  // namespace zip_archive_test
