/*
 * Runs the New File dialog with its answers prepared and checks what comes back: the button, the
 * kind, the request's fields and the remembered settings. The answers are queued on a DialogSeam
 * before each call, because the dialog is answered while runNewFileDialog or newFileCommand is
 * still running. The settings store belongs to the test, so a setting that reads as empty was not
 * written by the call under test.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/filetypecache.h"
#include "model/gamesystem.h"
#include "model/gamesysteminfo.h"
#include "resources/resource.h"
#include "services/paths.h"
#include "services/settings.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"
#include "support/windowdriver.h"
#include "windows/frame/newfiledialog.h"

namespace {

// Without RW_SOURCE_DIR the samples are looked for below the current directory, so such a run has
// to start in the folder that holds them.
std::string samplesPath()
{
    const char* root = getenv("RW_SOURCE_DIR");
    return joinPath(root ? root : ".", "samples");
}

// The default passed is empty, so a value that was never written reads as "".
std::string readSetting(const char* name)
{
    char value[300] = "";
    HKEY key = openSettingsKey();
    readSettingString(key, "wright", name, "", value, sizeof value);
    closeSettingsKey(key);
    return value;
}

// The sample game system as the source directory, in a settings store of the test's own.
class NewFile : public testing::Test {
protected:
    void SetUp() override
    {
        // The directory is set before the game systems are loaded, and file types cached by an
        // earlier test are dropped in between, so that both come from the samples.
        sourceDirectory = samplesPath();
        freeFileTypeCache();
        loadGameSystemInfoFiles();
    }
    void TearDown() override
    {
        freeFileTypeCache();
        freeGameSystems();
    }
    SettingsSandbox sandbox;
};

TEST_F(NewFile, OkReturnsTheChosenTemplateAndGameSystemAndRemembersTheGameSystem)
{
    // A kind of -1 with neither game system nor template leaves every choice open, and useDefaults
    // comes out true; a request naming NEW_GROUP and a game system has it false.
    NewFileRequest request(-1, nullptr, nullptr);
    EXPECT_TRUE(request.useDefaults);
    DialogSeam seam;
    seam.expect("newFileDlg")
        .inspect([](HWND dlg) {
            EXPECT_TRUE(isChecked(dlg, IDC_NEWFILE_KIND_FIRST)) << "a character sheet unless told otherwise";
            auto rows = listRows(findControl(dlg, IDC_NEWFILE_TEMPLATES));
            // A failed ASSERT returns from the lambda only, which is enough to keep rows[0] from
            // being read in an empty list.
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0], "crew.cst");
            EXPECT_FALSE(controlText(dlg, IDC_NEWFILE_DESCRIPTION).empty());
        })
        .selectCombo(IDC_NEWFILE_GAME_SYSTEM, "Glasswater")
        .press(IDOK);
    int kind = 0;
    EXPECT_EQ(runNewFileDialog(nullptr, request, &kind), IDOK);
    EXPECT_EQ(kind, NEW_CHARSHEET);
    // The list shows the bare name crew.cst, while the request carries it with the game system's
    // folder in front.
    EXPECT_EQ(request.templatePath, "Glasswater\\crew.cst");
    EXPECT_STREQ(request.gameSystem, "Glasswater");
    EXPECT_EQ(readSetting("NewFileGameSystem"), "Glasswater");
}

TEST_F(NewFile, EachKindEnablesWhatItNeeds)
{
    // The list flag is expected of both the template list and its description, the combo flag of
    // the game system box. A print template has false and true: it needs a game system but no
    // template.
    struct Row {
        int button;
        bool list, combo;
    } rows[] = {
        {IDC_NEWFILE_KIND_FIRST, true, true},         // character sheet
        {IDC_NEWFILE_KIND_FIRST + 2, false, true},    // print template
        {IDC_NEWFILE_KIND_FIRST + 4, false, false},   // text file
        {IDC_NEWFILE_KIND_FIRST + 5, false, false},   // binary data sheet
        {IDC_NEWFILE_KIND_LAST, true, true},          // group
    };
    NewFileRequest request(-1, nullptr, nullptr);
    DialogSeam seam;
    seam.expect("newFileDlg")
        .inspect([&](HWND dlg) {
            for (const Row& row : rows) {
                SCOPED_TRACE(row.button);
                // All kinds are clicked in one dialog, so the order matters: the group, coming
                // last, must enable again what the binary data sheet before it disabled.
                clickButton(dlg, row.button);
                EXPECT_EQ(isEnabled(dlg, IDC_NEWFILE_TEMPLATES), row.list);
                EXPECT_EQ(isEnabled(dlg, IDC_NEWFILE_DESCRIPTION), row.list);
                EXPECT_EQ(isEnabled(dlg, IDC_NEWFILE_GAME_SYSTEM), row.combo);
            }
            // A data sheet lists data sheet templates behind "(None)".
            clickButton(dlg, IDC_NEWFILE_KIND_FIRST + 3);
            auto templates = listRows(findControl(dlg, IDC_NEWFILE_TEMPLATES));
            ASSERT_FALSE(templates.empty());
            EXPECT_EQ(templates[0], "(None)");
        })
        .press(IDCANCEL);
    EXPECT_EQ(runNewFileDialog(nullptr, request, nullptr), IDCANCEL);
    EXPECT_EQ(readSetting("NewFileGameSystem"), "") << "Cancel remembers nothing";
}

TEST_F(NewFile, AFixedKindCannotBeChanged)
{
    NewFileRequest request(NEW_GROUP, "Glasswater", nullptr);
    request.kindFixed = true;
    EXPECT_FALSE(request.useDefaults);
    DialogSeam seam;
    seam.expect("newFileDlg")
        .inspect([](HWND dlg) {
            EXPECT_TRUE(isChecked(dlg, IDC_NEWFILE_KIND_LAST));
            // The loop covers the six ids from the first kind on; the group's button has its own
            // constant and is tested after it, disabled although it is the checked one.
            for (int id = IDC_NEWFILE_KIND_FIRST; id <= IDC_NEWFILE_KIND_FIRST + 5; id++)
                EXPECT_FALSE(isEnabled(dlg, id));
            EXPECT_FALSE(isEnabled(dlg, IDC_NEWFILE_KIND_LAST));
        })
        .press(IDCANCEL);
    runNewFileDialog(nullptr, request, nullptr);
}

TEST_F(NewFile, ArgumentsThatSayEverythingSkipTheDialog)
{
    // "txt" needs nothing more: no New File dialog is asked (without a frame the text
    // window has nowhere to open, and nothing else shows).
    for (std::vector<std::string> arguments : {std::vector<std::string>{"txt"}}) {
        SCOPED_TRACE(arguments[0]);
        DialogSeam seam;
        newFileCommand(nullptr, arguments);
        EXPECT_TRUE(seam.dialogs().empty()) << "no New File dialog";
    }
    // "chr" alone leaves the template to the user.
    DialogSeam seam;
    seam.expect("newFileDlg").press(IDCANCEL);
    newFileCommand(nullptr, {"chr"});
}

TEST_F(NewFile, ATemplateThatCannotBeOpenedIsReported)
{
    DialogSeam seam;
    seam.expectMessage("Can't open character sheet Glasswater\\gone.cst.").press(IDOK);
    // Kind, game system and template are all given, so the only answer queued is the one for the
    // error message.
    newFileCommand(nullptr, {"chr", "Glasswater", "Glasswater\\gone.cst"});
    EXPECT_EQ(readSetting("defTemplate"), "") << "only a template that opened is remembered";
}

}   // namespace
