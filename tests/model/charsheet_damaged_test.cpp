// Damaged character sheets: every prefix of each fixture, and fixtures with random bytes
// changed, in text and binary form, are read without a crash or a hang; a read that
// fails leaves no sheet behind, and a read that succeeds never holds a list or dialog
// read only in part.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "charsheettesting.h"
#include "model/keywords.h"
#include "services/messages.h"
#include "services/random.h"
#include "support/dialogseam.h"

namespace {

// The shape of a sheet: items per list, fields per dialog.
struct Shape {
    std::vector<int> items;
    std::vector<int> fields;
};

int countItems(const Item* first)
{
    int n = 0;
    for (const Item* item = first; item; item = item->next)
        n += 1 + (item->kind == ITEM_SUBLIST ? countItems(item->firstChild) : 0);
    return n;
}

Shape shapeOf(const Sheet* sheet)
{
    Shape shape;
    for (int i = 0; i < sheet->listCount; i++)
        shape.items.push_back(countItems(sheet->lists[i].items));
    for (int i = 0; i < sheet->dialogCount; i++) {
        int n = 0;
        for (const DlgItem* f = sheet->dialogs[i].items; f; f = f->next)
            n++;
        shape.fields.push_back(n);
    }
    return shape;
}

// Reads with every message held back. On failure the sheet must not be in the
// open-sheet map; on success `shape` receives its shape.
bool readQuietly(const std::string& bytes, const char* name, int kind, Shape* shape)
{
    Sheet* sheet = newSheetRecord(name, kind);
    MemorySheetFile file(bytes);
    sheet->io.handle = sheetFileObjectHandle;
    sheet->io.fileObject = &file;
    messagesSuppressed++;
    int ok = readCharsheetFile(sheet);
    messagesSuppressed--;
    sheet->io.fileObject = nullptr;
    if (ok) {
        EXPECT_EQ(findOpenSheet(sheet->sheetId), sheet);
        *shape = shapeOf(sheet);
    } else {
        EXPECT_EQ(findOpenSheet(sheet->sheetId), nullptr);
        EXPECT_FALSE(sheet->flags2 & SHEET2_COMPLETE);
    }
    freeSheet(sheet);
    return ok != 0;
}

// The fixture in its text form and, for a character sheet, its binary form.
std::vector<std::pair<std::string, std::string>> formsOf(const char* name, int kind)
{
    std::vector<std::pair<std::string, std::string>> forms;
    std::string text = charsheetFixture(name);
    forms.emplace_back("text", text);
    if (kind == FILE_CHARSHEET) {
        SheetHolder sheet(readSheetBytes(text, name, kind));
        EXPECT_TRUE(sheet);
        if (sheet)
            forms.emplace_back("binary", writeSheetBytes(sheet.get(), true));
    }
    return forms;
}

struct Fixture {
    const char* name;
    int kind;
} const fixtures[] = {
    {"header.chr", FILE_CHARSHEET},
    {"lists.chr", FILE_CHARSHEET},
    {"dialogs.chr", FILE_CHARSHEET},
    {"template.cst", FILE_TEMPLATE},
};

}   // namespace

TEST(DamagedCharsheet, EveryPrefix)
{
    for (const Fixture& f : fixtures) {
        CharsheetSandbox box;
        box.addFixture("lighter.def");
        for (const auto& [form, bytes] : formsOf(f.name, f.kind)) {
            SCOPED_TRACE(std::string(f.name) + " " + form);
            Shape whole;
            ASSERT_TRUE(readQuietly(bytes, f.name, f.kind, &whole));
            int successes = 0;
            for (size_t length = 0; length < bytes.size(); length++) {
                Shape part;
                if (!readQuietly(bytes.substr(0, length), f.name, f.kind, &part))
                    continue;
                successes++;
                // Only whole blocks: a cut between two of them.
                ASSERT_LE(part.items.size(), whole.items.size()) << length;
                ASSERT_LE(part.fields.size(), whole.fields.size()) << length;
                for (size_t i = 0; i < part.items.size(); i++)
                    EXPECT_EQ(part.items[i], whole.items[i]) << "list " << i << " at length " << length;
                for (size_t i = 0; i < part.fields.size(); i++)
                    EXPECT_EQ(part.fields[i], whole.fields[i]) << "dialog " << i << " at length " << length;
                if (HasFailure())
                    return;
            }
            // Most prefixes end inside a value or a block and are refused.
            EXPECT_LT(successes, (int)bytes.size() / 4);
        }
    }
}

TEST(DamagedCharsheet, RandomByteChanges)
{
    for (const Fixture& f : fixtures) {
        CharsheetSandbox box;
        box.addFixture("lighter.def");
        for (const auto& [form, bytes] : formsOf(f.name, f.kind)) {
            SCOPED_TRACE(std::string(f.name) + " " + form);
            for (int round = 0; round < 300; round++) {
                std::string damaged = bytes;
                int changes = 1 + randomBelow(3);
                for (int i = 0; i < changes; i++)
                    damaged[randomBelow((int)damaged.size())] = (char)randomBelow(256);
                Shape shape;
                readQuietly(damaged, f.name, f.kind, &shape);
                if (HasFailure())
                    return;
            }
        }
    }
}
