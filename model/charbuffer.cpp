/*
 * Builds and extends a zero-terminated text in one malloc'ed block, growing it when the text and
 * its terminator would not fit. A successful append leaves length and terminator in step, and a
 * refused one changes neither. Growing may move the block, so a pointer from getCharBufferText
 * holds only until the next append.
 */
#include "model/charbuffer.h"

#include <cstdlib>
#include <cstring>

#include "services/stringclasses.h"

CharBuffer* newCharBuffer(const char* text)
{
    CharBuffer* buffer = static_cast<CharBuffer*>(calloc(1, sizeof(CharBuffer)));
    if (!buffer)
        return nullptr;
    int length = text ? static_cast<int>(strlen(text)) : 0;
    if (!growTextBuffer(&buffer->text, &buffer->capacity, 0, length + kCharBufferStep)) {
        free(buffer);
        return nullptr;
    }
    if (length)
        memcpy(buffer->text, text, length + 1);
    buffer->length = length;
    return buffer;
}

int appendCharBufferText(CharBuffer* buffer, const char* text)
{
    return appendCharBufferBytes(buffer, text, text ? static_cast<int>(strlen(text)) : 0);
}

int appendCharBufferBytes(CharBuffer* buffer, const char* chars, int count)
{
    if (count < 0)
        return 0;
    // With 60 characters held and a capacity of 64, adding 4 grows the block, since the terminator
    // needs a 65th byte. The 64-bit sum cannot wrap for a large count.
    if (static_cast<long long>(buffer->length) + count >= buffer->capacity &&
        !growTextBuffer(&buffer->text, &buffer->capacity, buffer->length, count + kCharBufferStep))
        return 0;
    if (count)
        memcpy(buffer->text + buffer->length, chars, count);
    buffer->length += count;
    buffer->text[buffer->length] = '\0';
    return 1;
}

int appendCharBufferChar(CharBuffer* buffer, char c)
{
    if (buffer->length + 1 >= buffer->capacity &&
        !growTextBuffer(&buffer->text, &buffer->capacity, buffer->length, kCharBufferStep))
        return 0;
    buffer->text[buffer->length++] = c;
    buffer->text[buffer->length] = '\0';
    return 1;
}

char* getCharBufferText(const CharBuffer* buffer) { return buffer->text; }

void freeCharBuffer(CharBuffer* buffer)
{
    if (!buffer)
        return;
    free(buffer->text);
    free(buffer);
}
