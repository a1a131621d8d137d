// The exceptions the program throws. Each is caught by the caller that reports it; none
// crosses a window procedure.
#pragma once
#include <string>
#include <utility>

// A failure of a reader or writer, thrown by value. The value is a code; readers and
// writers that define more codes (from 3 on) describe them with their reports.
enum IOException : int {
    IOWriteFailed = 0,   // the output could not be written
    IOReadFailed = 1,    // the input could not be read
    IONoMemory = 2,      // a buffer could not be allocated or enlarged
};

// A failure code thrown by value; the code that throws it gives the meaning of each
// value to the code that catches it.
enum Error : int {};

// A failure carrying the text to show, thrown by pointer (`throw new Except(...)`);
// the code that catches it shows the text and deletes the object.
class Except {
public:
    explicit Except(std::string text) : text_(std::move(text)) {}
    virtual ~Except() = default;
    const std::string& text() const { return text_; }

private:
    std::string text_;
};
