// MD5 digests of strings: RFC 1321 vectors, which bytes are hashed, and md5sum as oracle.
#include "CodePoints.h"
#include "TbqMD5.h"
#include "FileTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

namespace
{
// Compares digests of wxStrings with fixed values for both settings of the flag that selects which
// bytes are hashed. The lower-level functions are tested for clearing their context and for giving
// the same digest however the input is split. Finally, random texts of 0 to 130 bytes are hashed,
// written to files as the bytes that should have been hashed, and checked with the md5sum tool.
struct DigestCase
{
    const char* name;
    wxString text;
    const char* withUtf8;
    const char* withoutUtf8;
};

std::vector<DigestCase> Digests()
{
    return {
        // RFC 1321, appendix A.5: the same whichever flag is set.
        {"empty", "", "D41D8CD98F00B204E9800998ECF8427E", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "a", "0CC175B9C0F1B6A831C399E269772661", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "abc", "900150983CD24FB0D6963F7D28E17F72", "900150983CD24FB0D6963F7D28E17F72"},
        {"message_digest", "message digest", "F96B697D7CB7938D525A2F31AAF161D0", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"alphabet", "abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B",
         "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"alphanumeric", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "D174AB98D277D9F5A5611C2C9F419D9F", "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"digits_80", "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A", "57EDF4A22BE3C955AC49DA2E2107B67A"},
        // e acute: C3 A9 with the flag, E9 without; the euro sign: E2 82 AC, or its low byte AC.
        {"e_acute", FromCodePoints({0xE9}), "66DDCD97CFDEABB2F6FB8A999B4BC76F", "3406877694691DDD1DFB0ACA54681407"},
        {"euro", FromCodePoints({0x20AC}), "BCA53FDE466A76B7BEE3E18997E94A7A", "20A7F30FB9F8E145422B66B3D4F4DA70"},
        // U+0000 ends the UTF-8 bytes; without the flag it is one more byte.
        {"inner_nul", FromCodePoints({'a', 'b', 0, 'c', 'd'}), "187EF4436122D1CC2F40DC2B92F0EBA0",
         "5D622B3D4D8CC07754FD386E7F29326E"},
        // Beyond the BMP: four UTF-8 bytes, or the low bytes of the two UTF-16 units D83D DE00.
        {"surrogate_pair", FromCodePoints({0x1F600}), "2A02EAC39D716A70ECF37579185927B6",
         "C151C5FA0F424DBF71E349896C45EC16"},
    };
}

class MD5DigestTest : public testing::TestWithParam<DigestCase>
{
};

TEST_P(MD5DigestTest, MatchesKnownDigests)
{
    EXPECT_EQ(MD5String(GetParam().text, true), GetParam().withUtf8);
    EXPECT_EQ(MD5String(GetParam().text, false), GetParam().withoutUtf8);
}

INSTANTIATE_TEST_SUITE_P(MD5, MD5DigestTest, testing::ValuesIn(Digests()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MD5, FinalClearsTheContext)
{
    TbqMD5Context context;
    MD5Init(context);
    const std::uint8_t bytes[3] = {'a', 'b', 'c'};
    MD5Update(context, bytes, 3);
    std::uint8_t digest[16];
    MD5Final(digest, context);
    // Viewing the context as raw bytes and counting zeros against its full size covers every byte
    // of it, not just chosen fields.
    const auto* raw = reinterpret_cast<const std::uint8_t*>(&context);
    EXPECT_EQ(std::count(raw, raw + sizeof context, 0), static_cast<long>(sizeof context));
    // 0x90 and 0x72 are the first and last bytes of the digest of "abc" in the table above, so the
    // result was written properly although the context was wiped.
    EXPECT_EQ(digest[0], 0x90);
    EXPECT_EQ(digest[15], 0x72);
}

TEST(MD5, PiecewiseUpdatesEqualOneUpdate)
{
    std::vector<std::uint8_t> bytes(300);
    // The factor 31 is odd, so the bytes repeat only after 256 positions, and blocks that are
    // swapped or taken twice change the digest.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 31);
    std::uint8_t whole[16];
    TbqMD5Context context;
    MD5Init(context);
    MD5Update(context, bytes.data(), bytes.size());
    MD5Final(whole, context);
    // MD5 works on 64-byte blocks and keeps the last 8 bytes of the final one for the length. The
    // splits lie on and beside 56 and 64, where handling of a partly filled buffer is most likely
    // to go wrong.
    for (std::size_t split : {1u, 55u, 56u, 63u, 64u, 65u, 128u, 299u})
    {
        std::uint8_t pieces[16];
        // MD5Final cleared the context, so it has to be initialized again before each reuse.
        MD5Init(context);
        MD5Update(context, bytes.data(), split);
        MD5Update(context, bytes.data() + split, bytes.size() - split);
        MD5Final(pieces, context);
        EXPECT_TRUE(std::equal(whole, whole + 16, pieces)) << "split at " << split;
    }
}

// A text whose hashed bytes number exactly length: Latin-1 letters without the flag,
// a mix of one- to four-byte characters with it.
wxString RandomText(std::mt19937& random, std::size_t length, bool utf8)
{
    wxString text;
    std::size_t bytes = 0;
    while (bytes < length)
    {
        const std::size_t left = length - bytes;
        std::uint32_t codePoint;
        std::size_t size;
        const int kind = utf8 ? static_cast<int>(random() % 4) : 0;
        // A size is used only if that many bytes are still free; otherwise a one-byte character is
        // taken, so the loop ends exactly at length. With 2 bytes left, kind 3 falls through to
        // one byte. The ranges stop at 0x10FFFF, 0xFFFD and 0x7FF and leave out surrogates.
        // One-byte values start at 1, because U+0000 would end the UTF-8 bytes early.
        if (kind == 3 && left >= 4)
            codePoint = 0x10000 + random() % 0x100000, size = 4;
        else if (kind == 2 && left >= 3)
            codePoint = 0xE000 + random() % 0x1FFE, size = 3;
        else if (kind == 1 && left >= 2)
            codePoint = 0x80 + random() % 0x780, size = 2;
        else
            codePoint = utf8 ? 1 + random() % 0x7F : 1 + random() % 0xFF, size = 1;
        text += wxUniChar(codePoint);
        bytes += size;
    }
    return text;
}

std::string HashedBytes(const wxString& text, bool utf8)
{
    if (utf8)
        return text.utf8_string();
    std::string bytes;
    // Keeps the low byte of each character. RandomText stays at or below 0xFF without the flag, so
    // nothing is cut off here.
    for (wxUniChar ch : text)
        bytes += static_cast<char>(ch.GetValue() & 0xFF);
    return bytes;
}

TEST(MD5, RandomTextsEqualMd5sum)
{
    if (!ToolExists("md5sum"))
        GTEST_SKIP() << "md5sum is missing (package coreutils)";
    TemporaryFolder folder;
    std::mt19937 random(20240611);
    std::vector<std::string> expected;
    // The file names are added in the order of the expected digests, and md5sum prints its lines
    // in that order. One process thus serves all 262 files.
    std::string command = "cd '" + folder.Native() + "' && md5sum";
    for (bool utf8 : {true, false})
        for (std::size_t length = 0; length <= 130; ++length)
        {
            const wxString text = RandomText(random, length, utf8);
            const std::string bytes = HashedBytes(text, utf8);
            // Makes sure that the generator met the length, since otherwise some sizes would go
            // untested unnoticed.
            ASSERT_EQ(bytes.size(), length);
            const std::string name = std::to_string(expected.size());
            // The temporary stream is destroyed at the end of the statement, which closes the file
            // before md5sum reads it.
            std::ofstream(folder.Native(name), std::ios::binary) << bytes;
            command += " " + name;
            expected.push_back(MD5String(text, utf8).utf8_string());
        }
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[256];
    std::size_t index = 0;
    while (std::fgets(line, sizeof line, pipe))
    {
        // A line begins with 32 lower-case hex digits followed by the file name, while MD5String
        // returns upper case, so the digits are converted first.
        std::string digest(line, 32);
        for (char& c : digest)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        ASSERT_LT(index, expected.size());
        EXPECT_EQ(digest, expected[index]) << "case " << index;
        ++index;
    }
    EXPECT_EQ(pclose(pipe), 0);
    // Catches output that stops early, which the loop alone would accept because it compares just
    // the lines it receives.
    EXPECT_EQ(index, expected.size());
}
}
