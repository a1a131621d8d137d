/*
 * Checks what openWebPage and openOnlineSupport tell the user when there is nothing to open; a
 * DialogSeam holds the expected message and the button that answers it.
 */
#include <gtest/gtest.h>

#include "resources/resource.h"
#include "services/appstate.h"
#include "services/webpage.h"
#include "support/dialogseam.h"
#include "support/filetestutil.h"

namespace {

TEST(WebPage, AMissingTextSaysOnlineSupportIsNotInstalled)
{
    DialogSeam seam;
    seam.expectMessage("Online support was not installed in this version of the application.").press(IDOK);
    openWebPage(nullptr, 9999);   // no such string
    ASSERT_EQ(seam.messages().size(), 1u);
    EXPECT_EQ(seam.messages()[0].title, "Online Support Not Available");
}

TEST(WebPage, APageThatIsNotInstalledIsReportedNotRun)
{
    SettingsSandbox sandbox;   // an empty source directory: the page is not there
    DialogSeam seam;
    seam.expectMessage("The web page cannot be found.").press(IDOK);
    openOnlineSupport(nullptr);
    // Nothing may be left pending: the expected message must really have come up.
    EXPECT_EQ(seam.pending(), 0u);
}

}   // namespace
