// A growable, zero-terminated character buffer for texts collected piece by piece
// without knowing their final length (repeated macro text, long strings built by the
// expression builtins). Appending never grows it past kMaxTextBuffer (65000) bytes.
#pragma once

struct CharBuffer {
    char* text;     // malloc'ed; always zero-terminated
    int capacity;   // bytes allocated
    int length;     // characters before the terminating zero
};

// Room added beyond what an append needs, so that small appends rarely reallocate.
const int kCharBufferStep = 64;

// A new buffer holding a copy of the text, or an empty one for null; null when memory
// runs out.
CharBuffer* newCharBuffer(const char* text);
// Appends the text; 0 when the buffer cannot grow (the text as it was), else 1.
int appendCharBufferText(CharBuffer* buffer, const char* text);
// Appends `count` characters (which may include zeros); 0 when the buffer cannot grow
// or the count is negative (the text as it was), else 1.
int appendCharBufferBytes(CharBuffer* buffer, const char* chars, int count);
// Appends one character; 0 when the buffer cannot grow, else 1.
int appendCharBufferChar(CharBuffer* buffer, char c);
// The text.
char* getCharBufferText(const CharBuffer* buffer);
// Frees the text and the buffer; null is allowed.
void freeCharBuffer(CharBuffer* buffer);

// Characters ready to be read one after another: from `next` up to `end` (empty when
// `next` is not below `end`). The storage belongs to whoever filled the run.
struct CharRun {
    const unsigned char* next;
    const unsigned char* end;
};
