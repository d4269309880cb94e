/*
 * Tests the text layer under the program files: conversion between UTF-8 and CP1251, splitting and
 * joining lines, and reading, writing and appending whole files. Text is UTF-8 in memory and one
 * byte per character on disk, with CR LF after every line.
 */
#include "core/text_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/cp1251.h"
#include "scratch_dir.h"

namespace vez {
namespace {

TEST(Cp1251, CyrillicRoundTripsThroughItsSingleBytes) {
    const std::string utf8 = "Объект №1 ёЁ";
    const std::string bytes = utf8ToCp1251(utf8);
    // The digit 1 is written as \x31 because a plain 1 would be read as part of the hex escape
    // before it.
    EXPECT_EQ(bytes, "\xCE\xE1\xFA\xE5\xEA\xF2 \xB9\x31 \xB8\xA8");
    EXPECT_EQ(cp1251ToUtf8(bytes), utf8);
}

TEST(Cp1251, UnmappableCharactersBecomeQuestionMarks) {
    // Three bytes form one character and give one question mark. The literal is split so that the
    // b does not join the hex escape.
    EXPECT_EQ(utf8ToCp1251("a\xE4\xB8\xAD"
                           "b"),
              "a?b");  // a CJK letter
    EXPECT_EQ(utf8ToCp1251("a\xFF"
                           "b"),
              "a?b");  // not UTF-8 at all
    EXPECT_EQ(cp1251ToUtf8("a\x98"
                           "b"),
              "a?b");  // unassigned in CP1251
}

TEST(Cp1251, LettersAmongLongAsciiStretchesConvertInPlace) {
    // ASCII gaps longer and shorter than the ones converted along with the letters.
    const std::string a(70, 'a'), b(10, 'b');
    // The replaced byte 0x98 sits between the two letters, so a shift in either direction would
    // show.
    EXPECT_EQ(cp1251ToUtf8(a + "\xC7" + b + "\x98" + a + "\xE0"), a + "З" + b + "?" + a + "а");
}

TEST(TextLines, SplitAtAnyLineBreak) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    // CR LF counts as one break, a lone CR or LF as one each. A break at the very end adds no
    // empty line, so two line feeds give two lines and empty text gives none.
    const Case cases[] = {
        {"a\r\n\r\nb\rc\nd", {"a", "", "b", "c", "d"}},
        {"a\r\n\r\nb\rc\nd\r\n", {"a", "", "b", "c", "d"}},
        {"a\nb\nc\rd\ne\n", {"a", "b", "c", "d", "e"}},  // a CR several lines ahead
        {"\n\n", {"", ""}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitTextLines(c.text), c.lines) << c.text;
}

TEST(TextLines, AReaderGivesTheSameLinesThenEmptyOnes) {
    TextLineReader reader("a\r\nb");
    EXPECT_EQ(reader.next(), "a");
    EXPECT_FALSE(reader.atEnd());
    EXPECT_EQ(reader.next(), "b");
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(reader.next(), "");
}

TEST(TextLines, EveryLineEndsWithCrLf) {
    EXPECT_EQ(encodeTextLines({"Заряд", ""}), "\xC7\xE0\xF0\xFF\xE4\r\n\r\n");
}

TEST(TextFile, WritesReadsAndAppends) {
    const testing::ScratchDir dir;
    const std::string path = dir.file("text_file_test.txt");
    ASSERT_TRUE(writeTextFile(path, {"один", "два"}));
    ASSERT_TRUE(appendTextFile(path, {"три"}));
    EXPECT_EQ(readTextFile(path), (std::vector<std::string>{"один", "два", "три"}));
    // The letters are 4 + 3 + 3 = 10 bytes and the three line ends 6. Appending needs no
    // separator, as the last line is already closed.
    EXPECT_EQ(std::filesystem::file_size(path), 16u);  // one byte a letter, CR LF each
    EXPECT_FALSE(readTextFile(path + ".missing"));
    // Missing directories are not created; the write fails instead.
    EXPECT_FALSE(writeTextFile(dir.file("no/such/dir/x.txt"), {"x"}));
}

}  // namespace
}  // namespace vez
