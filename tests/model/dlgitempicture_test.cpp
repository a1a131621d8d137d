/*
 * Checks that copying a picture between dialog items duplicates its encoded bytes and properties
 * but not its decoded image, so that either item can be freed alone. The source is drawn first,
 * because a null image in the target means something only if the source has one.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "model/dlgitempicture.h"
#include "model/sheet.h"
#include "services/picture.h"
#include "support/filetestutil.h"
#include "support/windowdriver.h"

TEST(DlgItemPicture, TheTargetGetsItsOwnUndecodedCopy)
{
    DlgItem source{}, target{};
    ASSERT_TRUE(readPictureFile(fixturePath("pictures", "quad.png").c_str(), &source.picture));
    MemoryCanvas canvas(16, 16);
    ASSERT_TRUE(drawPicture(canvas.dc(), &source.picture, 0, 0, 16, 16, false, false, false));   // decoded
    // Gives the target a different picture beforehand, so finding PNG afterwards shows that the
    // old one was replaced.
    ASSERT_TRUE(readPictureFile(fixturePath("pictures", "quad24.bmp").c_str(), &target.picture));

    ASSERT_TRUE(copyDlgItemPicture(&source, &target));
    EXPECT_NE(target.picture.bytes, source.picture.bytes);
    ASSERT_EQ(target.picture.byteCount, source.picture.byteCount);
    EXPECT_EQ(memcmp(target.picture.bytes, source.picture.bytes, (size_t)source.picture.byteCount), 0);
    EXPECT_EQ(target.picture.kind, PICTURE_PNG);
    EXPECT_EQ(target.picture.width, 16);
    EXPECT_EQ(target.picture.height, 16);
    EXPECT_EQ(target.picture.bitDepth, source.picture.bitDepth);
    EXPECT_EQ(target.picture.image, nullptr);
    EXPECT_EQ(target.picture.decoded, 0);

    // Each draws from its own image: freeing one leaves the other whole.
    freePicture(&source.picture);
    ASSERT_TRUE(drawPicture(canvas.dc(), &target.picture, 0, 0, 16, 16, false, false, false));
    EXPECT_EQ(canvas.pixel(3, 3), RGB(255, 0, 0));

    // A source without a picture changes nothing.
    const unsigned char* kept = target.picture.bytes;
    // The source was freed above and serves here as the empty one; the same bytes pointer
    // afterwards proves that the target was not touched.
    ASSERT_TRUE(copyDlgItemPicture(&source, &target));
    EXPECT_EQ(target.picture.bytes, kept);
    EXPECT_EQ(target.picture.kind, PICTURE_PNG);
    freePicture(&target.picture);
}
