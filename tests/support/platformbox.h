// Answers the platform's own message boxes (MessageBoxA, not the application's message
// dialog) that appear on the calling thread, so code that shows one never blocks a test.
//
//     PlatformBoxAnswer boxes(IDOK);
//     ... code that may call MessageBoxA ...
//     ASSERT_EQ(boxes.seen().size(), 1u);
//     EXPECT_EQ(boxes.seen()[0].title, "Error");
//
// A thread CBT hook sees each dialog-class window ("#32770") as it is activated, records
// its caption and text and posts it the chosen button. One answerer at a time.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

struct PlatformBox {
    std::string title;   // the box's caption
    std::string text;    // the text of its message control
};

class PlatformBoxAnswer {
public:
    explicit PlatformBoxAnswer(int button = IDOK);
    ~PlatformBoxAnswer();
    PlatformBoxAnswer(const PlatformBoxAnswer&) = delete;
    PlatformBoxAnswer& operator=(const PlatformBoxAnswer&) = delete;

    // Every box answered so far, in order.
    const std::vector<PlatformBox>& seen() const { return seen_; }
    // The boxes as text, one a line, for failure messages.
    std::string describe() const;

    // Internal: called by the hook.
    void activated(HWND box);

private:
    int button_;
    HHOOK hook_;
    std::vector<PlatformBox> seen_;
};
