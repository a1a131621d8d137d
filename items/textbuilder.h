// A growable text made for appending in small pieces: while text is being appended the
// characters go straight into a buffer held open with spare room, which is closed (the
// string cut to the characters written) when the text is read. Running out of memory
// throws std::bad_alloc.
#pragma once
#include <string>

class TextBuilder {
public:
    TextBuilder() = default;
    explicit TextBuilder(const char* text) : text_(text ? text : "") {}
    TextBuilder& operator=(const std::string& text);
    TextBuilder& operator=(const char* text);
    TextBuilder& operator=(char c);

    // Appends a text (null appends nothing). When the open buffer is full it grows to
    // one and a half times the length needed.
    TextBuilder& append(const char* text);
    TextBuilder& append(const char* text, size_t length);
    TextBuilder& append(const std::string& text) { return append(text.data(), text.size()); }
    TextBuilder& append(TextBuilder& other);
    // Appends one character; a full buffer grows to (3 * length + 3) / 2.
    TextBuilder& appendChar(char c);

    // Closes the buffer and gives the text.
    const std::string& text();
    const char* c_str() { return text().c_str(); }
    size_t length() const { return open_ ? length_ : text_.size(); }
    // Length 0; an open buffer is kept for reuse.
    void clear();

    // The room of the open buffer (0 while closed).
    size_t capacity() const { return open_ ? text_.size() : 0; }
    bool isOpen() const { return open_; }

private:
    void openBuffer();
    void close();
    void reserveFor(size_t needed, size_t newCapacity);

    std::string text_;   // closed: exactly the text; open: the buffer, `length_` used
    bool open_ = false;
    size_t length_ = 0;
};

// Removes every "##" from the text (single '#' characters stay).
void removeTokenPaste(std::string& text);
