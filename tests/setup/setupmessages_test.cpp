// The installer's string-table messages and their captions.
#include <gtest/gtest.h>

#include "resources/setupres.h"
#include "setup/setupmessages.h"
#include "support/platformbox.h"

namespace {

// Each row goes through showStringMessage with a prepared answer, so the returned button, the
// caption and the filled-in text are all checked from one call. Only the MB_ICONHAND row expects
// "Error"; the other icons, and a box with none, expect "Note".
TEST(ShowStringMessage, FormatsTheStringAndCaptionsItByItsIcon)
{
    struct Case {
        UINT flags;
        UINT id;
        const char* argument;
        const char* title;
        const char* text;
    } cases[] = {
        {MB_ICONHAND, IDS_SETUP_MKDIR_FAILED, "D:\\App", "Error", "Cannot create directory D:\\App."},
        {MB_ICONEXCLAMATION, IDS_SETUP_ENTER_DIRECTORY, "C:\\App", "Note",
         "You must enter a drive and directory name in a form similar to \"C:\\App\"."},
        {MB_ICONQUESTION | MB_YESNO, IDS_SETUP_RELEASE_NOTES, "", "Note", "Would you like to read the release notes?"},
        {MB_OK, IDS_SETUP_APPEND_FAILED, "a.ini", "Note", "Unable to append to file: a.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Must exist before the call, as it supplies the button and records the box. Only the
        // MB_YESNO row answers IDNO.
        PlatformBoxAnswer answers((c.flags & MB_YESNO) ? IDNO : IDOK);
        int button = showStringMessage(nullptr, c.flags, c.id, c.argument);
        EXPECT_EQ(button, (c.flags & MB_YESNO) ? IDNO : IDOK);
        // Stops here unless exactly one box was shown, since the next lines read seen()[0].
        ASSERT_EQ(answers.seen().size(), 1u);
        EXPECT_EQ(answers.seen()[0].title, c.title);
        EXPECT_EQ(answers.seen()[0].text, c.text);
    }
}

TEST(LoadSetupString, TheFileNameAndLineBreaksOfTheTable)
{
    EXPECT_EQ(loadSetupString(IDS_SETUP_INF_NAME), "SETUP.INF");
    std::string firstLine = "This application has already been installed in this directory.\r\n";
    // Only the first line is compared, its CR LF included.
    EXPECT_EQ(loadSetupString(IDS_SETUP_REINSTALL).substr(0, firstLine.size()), firstLine);
    EXPECT_EQ(loadSetupString(9999), "");
}

}   // namespace
