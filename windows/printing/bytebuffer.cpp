#include "windows/printing/bytebuffer.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {
const int kFirstBlock = 1024;
}

ByteBuffer::~ByteBuffer() { free(data_); }

// A capacity that no 32-bit length can index is refused as if memory had run out, so
// that a hostile text cannot wrap the arithmetic around.
bool ByteBuffer::reserve(long long capacity)
{
    if (capacity > INT_MAX)
        return false;
    char* grown = static_cast<char*>(realloc(data_, (size_t)capacity));
    if (!grown)
        return false;
    if (!data_)
        memset(grown, 0, (size_t)capacity);
    data_ = grown;
    capacity_ = (int)capacity;
    return true;
}

int ByteBuffer::appendGrowing(unsigned char byte)
{
    if (!data_) {
        if (!reserve(kFirstBlock))
            return -1;
    } else if (length_ >= capacity_ - 1) {
        if (!reserve((long long)capacity_ + capacity_ / 4))
            return -1;
    }
    data_[length_++] = (char)byte;
    return byte;
}

int ByteBuffer::appendGrowing(const void* bytes, int count)
{
    if (count < 0)
        return -1;
    if (!data_) {
        long long first = 2LL * count;
        if (!reserve(first < kFirstBlock - 1 ? kFirstBlock : first))
            return -1;
    } else if ((long long)length_ + count >= capacity_ - 1) {
        if (!reserve((long long)count + capacity_ + capacity_ / 4))
            return -1;
    }
    if (count > 0)
        memcpy(data_ + length_, bytes, (size_t)count);
    length_ += count;
    return count;
}

int ByteBuffer::at(int position) const
{
    if (position < 0 || position >= length_)
        return -1;
    return (signed char)data_[position];
}

// Every append leaves at least one byte spare, so the terminator needs no growth and
// cannot fail.
void ByteBuffer::terminate()
{
    if (length_ > 0 && data_[length_ - 1] != 0 && length_ < capacity_)
        data_[length_++] = 0;
}

char* ByteBuffer::peek()
{
    terminate();
    return data_;
}

char* ByteBuffer::take()
{
    terminate();
    char* text;
    if (!data_) {
        text = static_cast<char*>(malloc(1));
        if (text)
            *text = 0;
    } else if (length_ == 0) {
        data_[0] = 0;
        text = static_cast<char*>(realloc(data_, 1));
        if (!text)
            text = data_;
    } else {
        // Shrinking cannot lose the text: when it fails the larger block serves.
        text = static_cast<char*>(realloc(data_, (size_t)length_));
        if (!text)
            text = data_;
    }
    data_ = nullptr;
    length_ = capacity_ = 0;
    return text;
}
