// Damaged and hostile RTF: cut short anywhere or with bytes changed, it ends with one of
// the reader's codes, keeps what it read, and still writes as RTF and HTML.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/output/richtextinput.h"
#include "windows/printing/rtfdocument.h"

namespace {

// Reads, writes both ways and reads the written RTF back; the read's result.
int readAndWrite(const std::string& rtf, std::string* text)
{
    ReadRtf r(rtf);
    EXPECT_GE(r.result, RTF_OK);
    EXPECT_LE(r.result, RTF_NO_TEXT_MEMORY);
    char* written = r.doc.writeRtf();
    char* html = r.doc.writeHtml();
    EXPECT_NE(written, nullptr);
    EXPECT_NE(html, nullptr);
    // Whatever was read, what the writer makes of it is well-formed RTF.
    if (written) {
        ReadRtf again(written);
        EXPECT_EQ(again.result, RTF_OK);
    }
    free(written);
    free(html);
    if (text)
        *text = r.text();
    return r.result;
}

}   // namespace

TEST(HostileRtf, EveryPrefixEndsCleanlyWithTheTextSoFar)
{
    for (const char* name : {"fonts.rtf", "details.rtf", "skipped.rtf"}) {
        std::string whole = richTextFixture(name);
        std::string fullText;
        ASSERT_EQ(readAndWrite(whole, &fullText), RTF_OK) << name;
        for (size_t n = 0; n < whole.size(); n++) {
            SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(n));
            std::string text;
            std::string cut = whole.substr(0, n);
            int result = readAndWrite(cut, &text);
            // Cut inside "\pard" it reads as "\par", which ends a paragraph.
            if (cut.size() >= 4 && cut.compare(cut.size() - 4, 4, "\\par") == 0 && text.size() >= 2)
                text.resize(text.size() - 2);
            EXPECT_EQ(fullText.compare(0, text.size(), text), 0) << text;
            // A cut inside the outer group leaves it open, or a word or escape unfinished.
            if (n > 0 && n <= whole.rfind('}')) {
                EXPECT_NE(result, RTF_OK);
            }
        }
    }
}

TEST(HostileRtf, RandomByteChangesNeverBreakTheReader)
{
    std::string original = richTextFixture("details.rtf");
    std::mt19937 random(20261218);
    std::uniform_int_distribution<size_t> position(0, original.size() - 1);
    std::uniform_int_distribution<int> byte(1, 255);
    std::uniform_int_distribution<int> changes(1, 8);
    const char specials[] = "{}\\'*0123456789-";
    std::uniform_int_distribution<int> special(0, (int)sizeof specials - 2);
    for (int round = 0; round < 2000; round++) {
        std::string damaged = original;
        int count = changes(random);
        for (int i = 0; i < count; i++) {
            // Half the changes put in the bytes RTF gives meaning to.
            char c = (random() & 1) ? (char)byte(random) : specials[special(random)];
            damaged[position(random)] = c;
        }
        SCOPED_TRACE("round " + std::to_string(round));
        readAndWrite(damaged, nullptr);
    }
}
