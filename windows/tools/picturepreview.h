// The preview of the picture library dialogs: a static control that shows one picture
// file, centred and shrunk to fit with its proportions, or a line of text when there is
// no picture.
#pragma once
#include <windows.h>

#include <string>

#include "services/controls.h"
#include "services/picture.h"

class PicturePreview : public WindowSubclass {
public:
    // Made with new; destroying the control deletes it (see WindowSubclass).
    explicit PicturePreview(HWND control);
    ~PicturePreview() override;

    // Replaces the picture by the file's, or only clears it for a null path. A file that
    // cannot be read leaves no picture and the text "Cannot read picture file: %s" with
    // its file name; a folder leaves neither picture nor text.
    void readPictureFile(const char* path);
    LRESULT handleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) override;

    const PictureData& picture() const { return picture_; }
    const std::string& text() const { return text_; }

private:
    void paint(HDC dc);

    PictureData picture_{};
    std::string text_;   // shown when there is no picture
};
