// A growable array of bytes for building texts of unknown length (rich text read into a
// document, RTF and HTML written from one). It keeps one byte spare beyond the length,
// so that a terminator always fits, and hands its block over as a malloc'ed string.
#pragma once
#include <climits>
#include <cstring>

class ByteBuffer {
public:
    ByteBuffer() = default;
    ~ByteBuffer();
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    // Appends one byte. The first block is 1024 zero-filled bytes; when the length has
    // reached the capacity - 1 the capacity grows by a quarter. The byte (0 to 255), or
    // -1 when memory runs out (the buffer is then unchanged).
    int append(unsigned char byte)
    {
        // Readers and writers append most of their text a byte at a time.
        if (data_ && length_ < capacity_ - 1) {
            data_[length_++] = (char)byte;
            return byte;
        }
        return appendGrowing(byte);
    }
    // Appends `count` bytes. The first block is 2 x count bytes (at least 1024); when
    // length + count reaches the capacity - 1 the capacity becomes count + capacity +
    // capacity / 4. `count`, or -1 when memory runs out (the buffer is then unchanged).
    int append(const void* bytes, int count)
    {
        if (data_ && count >= 0 && count < capacity_ - 1 - length_) {
            memcpy(data_ + length_, bytes, (size_t)count);
            length_ += count;
            return count;
        }
        return appendGrowing(bytes, count);
    }
    // append(text, strlen(text)).
    int append(const char* text) { return append(text, (int)strnlen(text, INT_MAX)); }

    // The byte at the position as a signed character; -1 beyond the length.
    int at(int position) const;
    // Appends a zero byte, counted in the length, unless the buffer is empty or already
    // ends with one.
    void terminate();
    // Terminates and gives the data, still owned by the buffer; null while it has none.
    char* peek();
    // Terminates and hands the text over, shrunk to fit, as a malloc'ed string the caller
    // frees ("" for an empty buffer; null when not even that can be had). The buffer is
    // empty afterwards.
    char* take();
    // Makes room for at least `capacity` bytes at once, for a writer that can tell roughly
    // how much it will write: each growth of a large block costs a copy of it. False when
    // memory runs out (the buffer is then unchanged).
    bool reserveAtLeast(int capacity) { return capacity <= capacity_ || reserve(capacity); }
    // Length 0; the block is kept for reuse.
    void clear() { length_ = 0; }

    int length() const { return length_; }
    int capacity() const { return capacity_; }
    const char* data() const { return data_; }

private:
    int appendGrowing(unsigned char byte);
    int appendGrowing(const void* bytes, int count);
    bool reserve(long long capacity);

    char* data_ = nullptr;
    int length_ = 0;
    int capacity_ = 0;
};
