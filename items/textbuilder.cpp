/*
 * Builds text in a string that doubles as its own buffer. Appending opens it, which makes the
 * string longer than the text and lets length_ count the characters written; reading or assigning
 * closes it, which cuts the string back to length_.
 */
#include "items/textbuilder.h"

#include <cstring>

TextBuilder& TextBuilder::operator=(const std::string& text)
{
    close();
    text_ = text;
    return *this;
}

TextBuilder& TextBuilder::operator=(const char* text)
{
    close();
    text_ = text ? text : "";
    return *this;
}

TextBuilder& TextBuilder::operator=(char c)
{
    close();
    text_.assign(1, c);
    return *this;
}

void TextBuilder::openBuffer()
{
    if (open_)
        return;
    length_ = text_.size();
    size_t capacity = length_ ? length_ + length_ / 2 : 64;
    text_.resize(capacity);
    open_ = true;
}

void TextBuilder::close()
{
    if (!open_)
        return;
    text_.resize(length_);
    open_ = false;
}

void TextBuilder::reserveFor(size_t needed, size_t newCapacity)
{
    // Growing already at equality keeps a spare character: the 64th character put into a new
    // 64-character buffer makes it (3 * 63 + 3) / 2 = 96 long.
    if (needed >= text_.size())
        text_.resize(newCapacity > needed ? newCapacity : needed + 1);
}

TextBuilder& TextBuilder::append(const char* text) { return text ? append(text, strlen(text)) : *this; }

TextBuilder& TextBuilder::append(const char* text, size_t length)
{
    openBuffer();
    size_t needed = length_ + length;
    reserveFor(needed, needed + needed / 2);
    if (length)
        memcpy(&text_[length_], text, length);
    length_ = needed;
    return *this;
}

TextBuilder& TextBuilder::append(TextBuilder& other)
{
    // The text is copied first because opening the buffer may move the very characters being
    // appended.
    if (&other == this) {
        std::string copy = text();
        return append(copy);
    }
    return append(other.text());
}

TextBuilder& TextBuilder::appendChar(char c)
{
    openBuffer();
    reserveFor(length_ + 1, (3 * length_ + 3) / 2);
    text_[length_++] = c;
    return *this;
}

const std::string& TextBuilder::text()
{
    close();
    return text_;
}

void TextBuilder::clear()
{
    if (open_)
        length_ = 0;
    else
        text_.clear();
}

void removeTokenPaste(std::string& text)
{
    size_t at = text.find("##");
    if (at == std::string::npos)
        return;
    // Works in place, as out never passes in. Pairs are taken from the left, so "a###b" becomes
    // "a#b".
    size_t out = at;
    for (size_t in = at; in < text.size();) {
        if (text[in] == '#' && in + 1 < text.size() && text[in + 1] == '#') {
            in += 2;
            continue;
        }
        text[out++] = text[in++];
    }
    text.resize(out);
}
