// Game System Info in list and dialog windows: the topic of the list or dialog from the
// sheet's help file, by its help keyword or else its name or title.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "app/listeditingfixture.h"
#include "model/ownedtext.h"
#include "services/paths.h"
#include "windows/sheets/sheetdialogwindow.h"

namespace {

using listediting::ListEditing;

// Points the global source directory at the sandbox folder, where `describe` writes a help file
// whose command records the document it is given. A test sends a menu command and then reads that
// record through `shown`.
class ListHelp : public ListEditing {
protected:
    void SetUp() override
    {
        // The base class has to go first, because the sandbox used below belongs to it.
        ListEditing::SetUp();
        savedSource = sourceDirectory;
        sourceDirectory = sandbox.folder().path();
    }
    void TearDown() override
    {
        // The directory is global, so it is put back for the tests that follow.
        sourceDirectory = savedSource;
        ListEditing::TearDown();
    }
    // A help description that writes the document it shows into shown.txt.
    void describe(const std::string& index)
    {
        std::string command = "cmd /c echo %1>\"" + sandbox.folder().file("shown.txt") + "\"";
        sandbox.folder().write("crew.help", "[Index]\r\n" + index + "[Configuration]\r\nCommand=" + command + "\r\n");
    }
    std::string shown()
    {
        // The command runs in another process, so this waits up to 300 * 50 ms = 15 s for its
        // output. A line feed marks the line as complete; after the time limit, whatever is there
        // is returned and the comparison fails.
        for (int i = 0; i < 300 && sandbox.folder().read("shown.txt").find('\n') == std::string::npos; i++)
            Sleep(50);
        std::string text = sandbox.folder().read("shown.txt");
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
            text.pop_back();
        return text;
    }
    std::string savedSource;
};

TEST_F(ListHelp, GameSystemInfoShowsTheListsTopicByItsKeywordOrName)
{
    HWND window = listWindow(sheet, 0);
    ASSERT_TRUE(window);
    SheetList* list = &sheet->lists[0];
    strcpy(sheet->help, "crew.help");
    // Both topics are present from the start, so the second half shows that the keyword takes
    // precedence over the name, not merely that it is found.
    describe(std::string("List: ") + list->name + "=lists/by-name.htm\r\nList: Crew skills=lists/keyword.htm\r\n");

    command(window, IDM_HELP_GAME_SYSTEM);
    EXPECT_EQ(shown(), sourceDirectory + "\\lists\\by-name.htm");
    // The old record must go, or the next `shown` would return it at once.
    DeleteFileA(sandbox.folder().file("shown.txt").c_str());

    replaceText(list->help, "Crew skills");
    command(window, IDM_HELP_GAME_SYSTEM);
    EXPECT_EQ(shown(), sourceDirectory + "\\lists\\keyword.htm");
}

TEST_F(ListHelp, GameSystemInfoInADialogWindowShowsTheDialogsTopic)
{
    ASSERT_GT(sheet->dialogCount, 0);
    ASSERT_TRUE(openDlgWindow(sheet, 0));
    // Lets the messages of the newly opened window be handled before the test uses it.
    pumpMessages();
    SheetDialog* dialog = &sheet->dialogs[0];
    ASSERT_TRUE(dialog->window);
    strcpy(sheet->help, "crew.help");
    describe(std::string("Dialog: ") + dialog->title + "=dialogs/by-title.htm\r\n");
    command(dialog->window, IDM_HELP_GAME_SYSTEM);
    EXPECT_EQ(shown(), sourceDirectory + "\\dialogs\\by-title.htm");
}

TEST_F(ListHelp, ContentsAndTutorialComeFromTheSheetsHelpFile)
{
    HWND window = listWindow(sheet, 0);
    ASSERT_TRUE(window);
    // An empty name means that the sheet has no help file, and the command must then pass without
    // effect.
    sheet->help[0] = '\0';
    command(window, IDM_HELP_GAME_SYSTEM_CONTENTS);   // no help file: nothing
    strcpy(sheet->help, "crew.help");
    describe("Contents=intro.htm\r\nTutorial=first/steps.htm\r\n");
    command(window, IDM_HELP_GAME_SYSTEM_CONTENTS);
    EXPECT_EQ(shown(), sourceDirectory + "\\intro.htm");
    DeleteFileA(sandbox.folder().file("shown.txt").c_str());
    command(window, IDM_HELP_TUTORIAL);
    // The slash in the index entry comes out as a backslash, and the path is taken from the source
    // directory.
    EXPECT_EQ(shown(), sourceDirectory + "\\first\\steps.htm");
}

}   // namespace
