/*
 * Checks the statements that reach outside the script's own variables: sheet notes, the progress
 * window, data sheets, the file dialog, window opening and help. Script text is run on a small
 * sheet, and the effect is read from the sheet, from a window or from a recorded call. FileChoice
 * and HelpCalls put themselves in place of a hook for as long as they live, so no real file dialog
 * appears and calls to the help viewer are only noted down. Their hooks are plain functions, which
 * find the active object through a static pointer, so one object of each type may be active at a
 * time.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "model/datafileentry.h"
#include "model/datasheetload.h"
#include "model/gamesystem.h"
#include "model/itemfind.h"
#include "resources/resource.h"
#include "script/scriptrun.h"
#include "scriptitemsheet.h"
#include "scripttestutil.h"
#include "services/fileservices.h"
#include "services/help.h"
#include "services/paths.h"
#include "support/dialogseam.h"

namespace {

std::string notesOf(Sheet* sheet)
{
    if (!sheet->notes)
        return "<none>";
    const char* text = static_cast<const char*>(GlobalLock(sheet->notes));
    std::string out = text ? text : "";
    GlobalUnlock(sheet->notes);
    return out;
}

// Makes the fixture folder of these tests the source directory.
struct ListsSourceDirectory {
    std::string saved = sourceDirectory;
    ListsSourceDirectory()
    {
        // The scriptlists folder lies beside the scripts folder, so the ending that fixturePath
        // gives is cut off and replaced.
        std::string path = fixturePath("x");
        sourceDirectory = path.substr(0, path.size() - strlen("scripts\\x")) + "scriptlists";
    }
    ~ListsSourceDirectory() { sourceDirectory = saved; }
};

TEST(OtherStatements, NotesReplaceTheSheetsNotes)
{
    ScriptSheet sheet;
    // Inside the text $$hp is replaced by the variable's value, giving 12.
    ASSERT_EQ(runText(sheet, "hp = 12; notes \"Brave, $$hp hit points\";"), 1);
    EXPECT_EQ(notesOf(sheet), "Brave, 12 hit points");
    // Without quotes the text runs up to the semicolon, inner blanks included.
    ASSERT_EQ(runText(sheet, "notes Plain words;"), 1);
    EXPECT_EQ(notesOf(sheet), "Plain words");
    // The quoted part stands for the whole text.
    ASSERT_EQ(runText(sheet, "notes \"Quoted\" and more;"), 1);
    EXPECT_EQ(notesOf(sheet), "Quoted");
}

TEST(OtherStatements, ProgressWindowShowsAppendsAndPauses)
{
    ScriptSheet sheet;
    WatchingDebugger debugger;
    std::string title, text;
    int pauses = 0;
    debugger.onLine = [&](int line) {
        HWND window = userProgressWindow;
        if (!window)
            return;
        char buffer[512] = "";
        if (line == 8) {
            GetWindowTextA(window, buffer, sizeof buffer);
            title = buffer;
            GetDlgItemTextA(window, IDC_PROGRESS_TEXT, buffer, sizeof buffer);
            text = buffer;
        }
        // The user continues the paused script.
        if (line == 6 || line == 7) {
            // The callback runs ahead of its line's statement, so the click is posted: it waits in
            // the queue until the pause handles messages. A sent click would arrive before there
            // was a pause to end.
            PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_PROGRESS_CONTINUE, BN_CLICKED), 0);
            pauses++;
        }
    };
    const std::string script =
        "appendprogress \"first\";\r\n"
        "appendprogress \"second\";\r\n"
        "showprogress \"Working\", \"Step $$n\";\r\n"
        "n = 2;\r\n"
        "pauseprogress \"Waiting\", \"Step two\";\r\n"
        "closeprogress;\r\n"
        "after = 1;\r\n";
    ASSERT_EQ(runText(sheet, "n = 1;\r\n" + script), 1);
    EXPECT_EQ(pauses, 2);
    EXPECT_EQ(title, "Waiting");
    EXPECT_EQ(text, "Step two");
    EXPECT_EQ(scriptVariable(sheet, "after"), "1");
    // An item script leaves the window up for the next one; the owner closes it.
    EXPECT_NE(userProgressWindow, nullptr);
    // The second half needs an empty window to start with, so the one left by the first script has
    // to go.
    closeUserProgress();
    EXPECT_EQ(userProgressWindow, nullptr);

    // Two appends into an empty window: two lines, no break before the first.
    debugger.onLine = [&](int line) {
        if (line == 3 && userProgressWindow) {
            char buffer[512] = "";
            GetDlgItemTextA(userProgressWindow, IDC_PROGRESS_TEXT, buffer, sizeof buffer);
            text = buffer;
        }
    };
    ASSERT_EQ(runText(sheet, "appendprogress \"a\";\r\nappendprogress \"b\";\r\nx = 1;"), 1);
    // The break is placed between the two texts only, neither before the first nor after the last.
    EXPECT_EQ(text, "a\r\nb");
    closeUserProgress();
}

TEST(OtherStatements, DataSheetsLoadFromAListAndArePurged)
{
    ScriptItemSheet crew;
    // Created after the item sheet, so that sheet is set up before the source directory changes,
    // and destroyed ahead of it, which puts the directory back first.
    ListsSourceDirectory fixtures;
    Sheet* sheet = crew.sheet;
    ASSERT_NE(sheet, nullptr);
    Category* skills = findSheetCategory(sheet, "Skills");
    Category* gear = findSheetCategory(sheet, "Gear");
    ASSERT_NE(skills, nullptr);
    ASSERT_NE(gear, nullptr);
    // The @ marks the name as a list file, and the data sheets named in it are loaded: Juggling
    // and Tent arrive in different categories.
    ASSERT_EQ(runText(sheet, "datasheet @extras.dlist;"), 1);
    EXPECT_NE(findItem(skills->items, "Juggling", 0), nullptr);
    EXPECT_NE(findItem(gear->items, "Tent", 0), nullptr);
    std::vector<std::string> listed;
    for (DataFileEntry* e = sheet->dataFiles; e; e = e->next)
        listed.emplace_back(e->fileName);
    EXPECT_NE(std::find(listed.begin(), listed.end(), "extra.cds"), listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(), "more.cds"), listed.end());

    // The items go, the data sheet stays loaded; then the other is unloaded; a name
    // that is not loaded is passed over.
    ASSERT_EQ(runText(sheet, "purgedatasheetitems extra.cds; purgedatasheet more.cds, nothere.cds; after = 1;"), 1);
    EXPECT_EQ(findItem(skills->items, "Juggling", 0), nullptr);
    EXPECT_NE(findLoadedDataSheet("extra.cds", nullptr), nullptr);
    EXPECT_EQ(findLoadedDataSheet("more.cds", nullptr), nullptr);
    EXPECT_EQ(findItem(gear->items, "Tent", 0), nullptr);
    EXPECT_EQ(scriptVariable(sheet, "after"), "1");

    DialogSeam seam;
    // Only the fixed start of the message is given here; the file name that follows it is looked
    // for separately below.
    seam.expectMessage("Unable to find data sheet list file: ").press(IDOK);
    EXPECT_EQ(runText(sheet, "datasheet \"@ none.dlist\";"), 0);
    ASSERT_EQ(seam.messages().size(), 1u);
    EXPECT_NE(seam.messages()[0].text.find("none.dlist"), std::string::npos);
}

// Answers the open-file dialog: records what it was asked and chooses `reply`, or
// cancels with `code`.
struct FileChoice {
    // The hook has no parameter for an object, so the function finds the active one here.
    static inline FileChoice* current = nullptr;
    FileDialogHook saved = fileDialogHook;
    std::string reply;
    // Passed on as the dialog's error when reply is empty; zero stands for a plain cancel.
    DWORD code = 0;
    std::string title, initialDir, offered, offeredTitle, filter;
    DWORD flags = 0;

    FileChoice()
    {
        current = this;
        fileDialogHook = answer;
    }
    ~FileChoice()
    {
        fileDialogHook = saved;
        current = nullptr;
    }
    // Plays the part of the system dialog. What the caller offered must be recorded before the
    // reply is written, since both use the same lpstrFile buffer.
    static BOOL answer(OPENFILENAMEA* ofn, bool, DWORD* error)
    {
        FileChoice* c = current;
        c->title = ofn->lpstrTitle ? ofn->lpstrTitle : "";
        c->initialDir = ofn->lpstrInitialDir ? ofn->lpstrInitialDir : "";
        c->offered = ofn->lpstrFile;
        c->offeredTitle = ofn->lpstrFileTitle ? ofn->lpstrFileTitle : "";
        c->flags = ofn->Flags;
        c->filter.clear();
        // The filter is a run of null-terminated strings closed by an empty one. Each is copied
        // with a bar after it, so the recorded text ends in a bar even though the script's own
        // does not.
        for (const char* p = ofn->lpstrFilter; *p; p += strlen(p) + 1)
            c->filter += std::string(p) + "|";
        if (c->reply.empty()) {
            *error = c->code;
            return FALSE;
        }
        snprintf(ofn->lpstrFile, ofn->nMaxFile, "%s", c->reply.c_str());
        return TRUE;
    }
};

TEST(OtherStatements, GetfilenameStoresPathsWithForwardSlashes)
{
    ScriptSheet sheet;
    std::string savedSource = sourceDirectory;
    sourceDirectory = "C:\\Games\\Runes";
    FileChoice choice;
    // Inside the source directory: relative; elsewhere: the full path.
    choice.reply = "C:\\Games\\Runes\\sub\\x.scp";
    ASSERT_EQ(runText(sheet, "getfilename f, \"Pick\", \"Scripts|*.scp|All|*.*\";"), 1);
    EXPECT_EQ(scriptVariable(sheet, "f"), "sub/x.scp");
    EXPECT_EQ(choice.title, "Pick");
    EXPECT_EQ(choice.initialDir, "C:\\Games\\Runes");
    EXPECT_EQ(choice.filter, "Scripts|*.scp|All|*.*|");
    EXPECT_EQ(choice.flags & (OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST),
              static_cast<DWORD>(OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST));
    // The next call offers the relative path under the source directory.
    choice.reply = "D:\\Other\\y.scp";
    ASSERT_EQ(runText(sheet, "f = \"sub/x.scp\"; getfilename f, \"Pick\", \"S|*.scp\";"), 1);
    // The stored form is turned back for the dialog: the source directory is put in front and the
    // slashes become backslashes.
    EXPECT_EQ(choice.offered, "C:\\Games\\Runes\\sub\\x.scp");
    EXPECT_EQ(choice.offeredTitle, "sub/x.scp");
    EXPECT_EQ(scriptVariable(sheet, "f"), "D:/Other/y.scp");

    // Four arguments: directory and name apart.
    choice.reply = "D:\\Other\\deep\\z.chr";
    // With four arguments the first two are variables, for the directory and the name. They are
    // joined for the offer, and the chosen path is split at its last separator, so deep ends up in
    // the directory.
    ASSERT_EQ(runText(sheet, "d = \"D:/Other\"; n = \"z.chr\"; getfilename d, n, \"Pick\", \"S|*.chr\";"), 1);
    EXPECT_EQ(choice.initialDir, "D:\\Other");
    EXPECT_EQ(choice.offered, "D:\\Other\\z.chr");
    EXPECT_EQ(scriptVariable(sheet, "n"), "z.chr");
    EXPECT_EQ(scriptVariable(sheet, "d"), "D:/Other/deep");

    // Cancelled: the file variable holds the formula "0"; a dialog error is reported and
    // the script goes on.
    choice.reply.clear();
    ASSERT_EQ(runText(sheet, "f = \"kept\"; getfilename f, \"Pick\", \"S|*.scp\"; after = 1;"), 1);
    EXPECT_EQ(scriptVariable(sheet, "f"), "0");
    EXPECT_EQ(scriptVariable(sheet, "after"), "1");
    // The hook still returns FALSE, but a nonzero code makes it an error and not a cancel, so a
    // message is expected where the cancel gave none.
    choice.code = 12290;
    DialogSeam seam;
    seam.expectMessage("Illegal file name specified.").press(IDOK);
    runText(sheet, "getfilename f, \"Pick\", \"S|*.scp\"; later = 1;");
    EXPECT_EQ(scriptVariable(sheet, "later"), "1");
    seam.expectMessage("Incorrect number of arguments for getfilename.").press(IDOK);
    // Two arguments are too few, and unlike a cancelled or failed dialog this ends the script.
    EXPECT_EQ(runText(sheet, "getfilename f, \"Pick\";"), 0);
    sourceDirectory = savedSource;
}

TEST(OtherStatements, OpenwindowNamesAWindowOfTheSheet)
{
    ScriptSheet sheet;
    sheet.addList("Skills");
    DialogSeam seam;
    seam.expectMessage("No window named Nope found for openwindow").press(IDOK);
    EXPECT_EQ(runText(sheet, "openwindow Nope;"), 0);
    seam.expectMessage("Missing ';' for openwindow").press(IDOK);
    // The sheet does have a list named Skills, so the missing semicolon is what fails here, not
    // the name.
    EXPECT_EQ(runText(sheet, "openwindow Skills"), 0);
}

// Records the help viewer's calls.
struct HelpCalls {
    // Points at the active object's calls, as the hook receives nothing that would identify the
    // object.
    static inline std::vector<std::string>* seen = nullptr;
    WinHelpHook saved = winHelpHook;
    std::vector<std::string> calls;
    HelpCalls()
    {
        seen = &calls;
        winHelpHook = record;
    }
    ~HelpCalls()
    {
        winHelpHook = saved;
        seen = nullptr;
    }
    // Notes the file name without its folder, then the command number. The data is added for
    // HELP_KEY alone, where it points to a keyword; for other commands it need not be a string at
    // all.
    static BOOL record(HWND, const char* file, UINT command, ULONG_PTR data)
    {
        const char* name = strrchr(file, '\\');
        std::string call = std::string(name ? name + 1 : file) + " " + std::to_string(command);
        if (command == HELP_KEY)
            call += " " + std::string(reinterpret_cast<const char*>(data));
        seen->push_back(call);
        return TRUE;
    }
};

TEST(OtherStatements, ShowhelpFindsTheItemsTopicOrTheTextsOwn)
{
    ScriptItemSheet crew;
    Sheet* sheet = crew.sheet;
    ASSERT_NE(sheet, nullptr);
    std::string savedSource = sourceDirectory;
    TempFolder folder;
    sourceDirectory = folder.path;
    // The description shows each document by writing its path into shown.txt.
    const std::string shownFile = folder.path + "\\shown.txt";
    // The index ties a topic to a document, and the command line is what shows it: %1 stands for
    // the document's path, which echo writes into the file.
    folder.write("crew.help",
                 "[Index]\r\nSkills: Riding=riding.html\r\nCombat=combat.html\r\n"
                 "[Configuration]\r\nCommand=cmd /c echo %1>\"" +
                     shownFile + "\"\r\n");
    auto shown = [&] {
        std::string text;
        // The command runs in a process of its own, so the file may appear late. It is tried up to
        // 300 times with 50 ms between, about 15 seconds in all, after which the empty text makes
        // the comparison fail.
        for (int i = 0; i < 300; i++) {
            std::ifstream in(shownFile);
            std::getline(in, text);
            if (!text.empty())
                break;
            Sleep(50);
        }
        // Removed after each reading, so that the next call cannot take an old answer for its own.
        // The stream was closed at the end of its pass, which lets the file be deleted.
        DeleteFileA(shownFile.c_str());
        // Echo can leave a blank or a carriage return at the end of the line, which would spoil
        // the comparison with the path.
        while (!text.empty() && (text.back() == '\r' || text.back() == ' '))
            text.pop_back();
        return text;
    };
    snprintf(sheet->help, sizeof sheet->help, "%s", "crew.help");
    HelpCalls help;
    ASSERT_EQ(runText(sheet, "showhelp \"Skills: Riding\";"), 1);
    EXPECT_EQ(shown(), folder.path + "\\riding.html");
    ASSERT_EQ(runText(sheet, "showhelp Combat;"), 1);
    EXPECT_EQ(shown(), folder.path + "\\combat.html");
    // Swimming has no topic of its own and no help file lists the whole text.
    ASSERT_EQ(runText(sheet, "showhelp \"Skills: Swimming\";"), 1);
    // Covers all three runs above: the description's own command was used and the hook was not
    // called once.
    EXPECT_TRUE(help.calls.empty()) << "a help description is not WinHelp's";
    // Without a help file the statement fails without a message of its own.
    sheet->help[0] = '\0';
    DialogSeam seam;
    // Stops the script with 0 and no message, so the seam is given nothing to expect and is
    // checked to have seen nothing.
    EXPECT_EQ(runText(sheet, "showhelp Combat; after = 1;"), 0);
    EXPECT_EQ(scriptVariable(sheet, "after"), "<none>");
    EXPECT_TRUE(seam.messages().empty());
    sourceDirectory = savedSource;
}

}   // namespace
