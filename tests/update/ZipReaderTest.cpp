/*
 * Tests the zip reader on archives built by the test helper: listing entries, inflating each
 * through a small buffer, a second reader on the same file, and a file cut short after it was
 * opened.
 */
#include "platform/archive/ZipReader.h"
#include "tests/support/TestSupport.h"
#include "tests/update/ArchiveMaker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::archive::ZipEntryInfo;
using platform::archive::ZipInflation;
using platform::archive::ZipReader;

namespace {

class ZipReaderTest : public testing::Test {
protected:
    fendaro::test::TempDir root{"fendaro-zipreader"};
    std::string archive = root / "archive.zip";

    static std::vector<ZipEntryInfo> entriesOf(ZipReader& zip) {
        std::vector<ZipEntryInfo> entries;
        zip.forEachEntry([&](ZipEntryInfo&& entry) {
            entries.push_back(std::move(entry));
            return true;
        });
        return entries;
    }

    static ZipInflation inflate(ZipReader& zip, const ZipEntryInfo& entry, std::string& bytes) {
        // 1000 bytes is smaller than most entries, so larger ones reach the callback in several
        // pieces that are appended in order.
        std::vector<char> buffer(1000);
        return zip.inflate(entry.position, buffer, [&](const char* data, std::size_t count) {
            bytes.append(data, count);
            return true;
        });
    }
};

// Sizes about the reader's buffer and minizip's reads, stored and compressed,
// read in any order and through a second reader on the same file.
TEST_F(ZipReaderTest, ReadsEveryEntryWholeInAnyOrder) {
    std::vector<fendaro::test::ZipEntry> made;
    // Sizes sit on either side of 4096 and well past it, each stored and deflated; the fill
    // depends on the size, so no two sizes share content.
    for (std::size_t size : {0, 1, 4095, 4096, 4097, 16384, 300000})
        for (bool stored : {true, false}) {
            std::string data(size, '\0');
            for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>('a' + (i * 7 + size) % 26);
            made.push_back({std::to_string(size) + (stored ? "-stored" : "-deflated"), data, stored});
        }
    fendaro::test::makeZip(archive, made);
    auto zip = ZipReader::open(archive);
    ASSERT_TRUE(zip);
    auto entries = entriesOf(*zip);
    ASSERT_EQ(entries.size(), made.size());
    auto other = zip->another();
    ASSERT_TRUE(other);
    // Reading from the last entry back reaches entries out of archive order, and each is read by
    // both readers.
    for (std::size_t i = entries.size(); i-- > 0;) {
        SCOPED_TRACE(made[i].name);
        EXPECT_EQ(entries[i].name, made[i].name);
        for (ZipReader* reader : {zip.get(), other.get()}) {
            std::string bytes;
            EXPECT_EQ(inflate(*reader, entries[i], bytes).outcome, ZipInflation::Outcome::whole);
            EXPECT_EQ(bytes, made[i].data);
        }
    }
}

// The file shrinks under an open reader: what is gone reads as damaged, never
// as whole, and nothing crashes.
TEST_F(ZipReaderTest, AnArchiveThatShrinksWhileOpenReadsAsDamaged) {
    fendaro::test::makeZip(archive, {{"first.txt", std::string(50000, 'f'), true},
                                     {"second.txt", std::string(50000, 's'), true}});
    auto zip = ZipReader::open(archive);
    ASSERT_TRUE(zip);
    auto entries = entriesOf(*zip);
    ASSERT_EQ(entries.size(), 2u);
    std::string bytes = fendaro::test::readFile(archive);
    // The entries were listed before the cut; 60000 bytes keep the first 50000-byte stored entry
    // but only part of the second.
    fendaro::test::writeFile(archive, bytes.substr(0, 60000));

    std::string second;
    EXPECT_NE(inflate(*zip, entries[1], second).outcome, ZipInflation::Outcome::whole);
    EXPECT_LT(second.size(), 50000u);
}

}  // namespace
