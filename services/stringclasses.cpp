/*
 * Splits texts into tokens, keeps them in sets and sorted lists, and builds them up in buffers
 * that grow on demand. StringBuilder writes straight into a string held larger than its text and
 * trims it when the text is asked for. The global text functions work on a record made by
 * newGlobalTextBuffer, and the appending ones get their room from growGlobalTextBuffer, which can
 * move the text. Lack of memory is reported with a message box in the list and the global buffer,
 * by an exception in StringBuilder, and by a null result in growTextBuffer.
 */
#include "services/stringclasses.h"

#include <mbstring.h>

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "services/exceptions.h"
#include "services/strutil.h"

// --- StringTokenizer ---

StringTokenizer::StringTokenizer(const char* text, const char* delimiters, char escape)
    : position(0), text(text ? text : ""), delimiters(delimiters ? delimiters : ""), escape(escape)
{
}

// Takes the token at `position`, then skips the whole run of delimiters behind it, so the next
// call starts on a token or at the end. With "," as delimiter, "a,,b" gives "a" and "b", ",a"
// gives "" and "a", and "a," gives only "a".
bool StringTokenizer::next(std::string& token)
{
    int end = static_cast<int>(text.size());
    if (position >= end)
        return false;
    auto isDelimiter = [&](char c) { return delimiters.find(c) != std::string::npos; };
    token.clear();
    if (!escape) {
        int start = position;
        while (position < end && !isDelimiter(text[position]))
            position++;
        token.assign(text, start, position - start);
    } else {
        while (position < end) {
            char c = text[position++];
            if (c == escape) {
                if (position >= end)
                    break;   // an escape character at the very end is dropped
                // The escaped character is taken without the delimiter test: with '\' as escape
                // and "," as delimiter, "a\,b" is the single token "a,b".
                c = text[position++];
                token += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
            } else if (isDelimiter(c)) {
                // Steps back onto the delimiter, so that the skipping loop below starts from the
                // same place in both modes.
                position--;
                break;
            } else {
                token += c;
            }
        }
    }
    while (position < end && isDelimiter(text[position]))
        position++;
    return true;
}

// --- StringSet ---

std::string StringSet::lowered(const char* text)
{
    std::string s = text ? text : "";
    // _mbslwr follows the multibyte code page, so the second byte of a double-byte character is
    // not taken for a letter. The emptiness test leaves nothing to convert for null and "".
    if (!s.empty())
        _mbslwr(reinterpret_cast<unsigned char*>(&s[0]));
    return s;
}

void StringSet::add(const char* text) { members.insert(lowered(text)); }

bool StringSet::contains(const char* text) const { return members.count(lowered(text)) != 0; }

void StringSet::remove(const char* text) { members.erase(lowered(text)); }

int StringSet::count() const { return static_cast<int>(members.size()); }

bool StringSet::isEmpty() const { return members.empty(); }

// A position is the address of the string inside the set, which stays valid while that member is
// in the set.
StringSet::Position StringSet::startPosition() const { return members.empty() ? nullptr : &*members.begin(); }

void StringSet::nextMember(Position& position, std::string& member) const
{
    if (!position) {
        member.clear();
        return;
    }
    member = *static_cast<const std::string*>(position);
    // An address cannot be turned back into an iterator, so the next member is found by searching
    // for the first one greater than the current text.
    auto it = members.upper_bound(member);
    position = it == members.end() ? nullptr : &*it;
}

void StringSet::clear() { members.clear(); }

// --- StringList ---

StringList::StringList(int capacity, int unique) : texts_(nullptr), capacity_(0), count_(0), unique_(unique)
{
    // With no capacity, or when calloc fails, the list starts without an array; add then makes
    // one, since realloc of null allocates.
    if (capacity > 0) {
        texts_ = static_cast<char**>(calloc(capacity, sizeof(char*)));
        if (texts_)
            capacity_ = capacity;
    }
}

StringList::~StringList()
{
    clear();
    free(texts_);
}

void StringList::clear()
{
    for (int i = 0; i < count_; i++)
        free(texts_[i]);
    count_ = 0;
}

const char* StringList::at(int index) const
{
    if (index < 0 || index >= count_)
        return nullptr;
    return texts_[index];
}

bool StringList::add(const char* text)
{
    if (!text)
        text = "";
    // A linear search. A text already held counts as success, so true does not mean that the count
    // went up.
    if (unique_)
        for (int i = 0; i < count_; i++)
            if (lstrcmpiA(texts_[i], text) == 0)
                return true;
    if (count_ >= capacity_) {
        // Integer division, with 1 as the least step: 0 becomes 1, 10 becomes 12 and 12 becomes
        // 15.
        int grown = capacity_ + std::max(capacity_ / 4, 1);
        // The result goes into a local first, since the old array stays allocated and in use when
        // realloc fails.
        char** texts = static_cast<char**>(realloc(texts_, grown * sizeof(char*)));
        if (!texts) {
            showOutOfMemory();
            return false;
        }
        texts_ = texts;
        capacity_ = grown;
    }
    size_t len = strlen(text);
    char* copy = static_cast<char*>(malloc(len + 1));
    if (!copy) {
        showOutOfMemory();
        return false;
    }
    memcpy(copy, text, len + 1);
    texts_[count_++] = copy;
    return true;
}

void StringList::sort(int ascending, int variant)
{
    // Both comparisons order alike; the second also accepts null texts.
    int (*compare)(const char*, const char*) = variant ? [](const char* a, const char* b) { return lstrcmpiA(a, b); }
                                                       : compareStringsNoCase;
    // Only the pointers are moved. Equal texts give false in both directions, as std::sort
    // requires of its comparison.
    std::sort(texts_, texts_ + count_, [&](const char* a, const char* b) {
        int c = compare(a, b);
        return ascending ? c < 0 : c > 0;
    });
}

// --- StringBuilder ---

StringBuilder::StringBuilder() : capacity_(0), buffer_(nullptr), length_(0) {}

// While the buffer is held, text_ is as long as the capacity; this cuts it back to the characters
// built. A null buffer_ means that text_ already has its true length.
void StringBuilder::release()
{
    if (buffer_) {
        text_.resize(length_);
        buffer_ = nullptr;
    }
}

void StringBuilder::grow(int added)
{
    // Trimming first means that the resize carries over just the text built. If it throws, buffer_
    // is null and text_ still holds that text, so the next append comes back here.
    release();
    // The first append of "abc" asks for 0 + 3 + 64 = 67 characters.
    int capacity = length_ + added + 64;
    try {
        text_.resize(capacity);
    } catch (const std::exception&) {   // bad_alloc or length_error
        throw IONoMemory;
    }
    capacity_ = capacity;
    buffer_ = &text_[0];
}

void StringBuilder::fromText(const char* text)
{
    buffer_ = nullptr;
    text_.clear();
    length_ = 0;
    capacity_ = 0;
    append(text);
}

StringBuilder& StringBuilder::append(const char* text)
{
    size_t n = text ? strlen(text) : 0;
    // Tested before the length is narrowed to int. From an empty builder the longest text accepted
    // is INT_MAX - 65, for which grow computes INT_MAX - 1.
    if (n > static_cast<size_t>(INT_MAX - 65 - length_))
        throw IONoMemory;
    int added = static_cast<int>(n);
    // The >= keeps one character spare: a capacity of 67 holds at most 66 before growing.
    if (!buffer_ || length_ + added >= capacity_)
        grow(added);
    if (added)
        memcpy(buffer_ + length_, text, added);
    length_ += added;
    return *this;
}

void StringBuilder::appendChar(char c)
{
    if (!buffer_ || length_ + 1 >= capacity_)
        grow(1);
    buffer_[length_++] = c;
}

void StringBuilder::clear()
{
    // A held buffer is kept for reuse and only the length goes back to 0. Without one, text_
    // itself is the text and has to be emptied.
    length_ = 0;
    if (!buffer_)
        text_.clear();
}

void StringBuilder::finish() { release(); }

const std::string& StringBuilder::str()
{
    // Gives up the held buffer, so the next append has to grow again. The reference returned is to
    // text_ itself, which later appends change.
    finish();
    return text_;
}

// --- GlobalTextBuffer ---

namespace {

const int kGlobalTextStart = 512;
const int kGlobalTextStep = 256;

}   // namespace

GlobalTextBuffer* newGlobalTextBuffer()
{
    GlobalTextBuffer* buffer = static_cast<GlobalTextBuffer*>(calloc(1, sizeof(GlobalTextBuffer)));
    HGLOBAL handle = buffer ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kGlobalTextStart) : nullptr;
    char* text = handle ? static_cast<char*>(GlobalLock(handle)) : nullptr;
    if (!text) {
        if (handle)
            GlobalFree(handle);
        free(buffer);
        showOutOfMemory();
        return nullptr;
    }
    buffer->handle = handle;
    buffer->text = text;
    buffer->length = 0;
    buffer->capacity = kGlobalTextStart;
    return buffer;
}

bool growGlobalTextBuffer(GlobalTextBuffer* buffer)
{
    int capacity = buffer->capacity + kGlobalTextStep;
    // Unlocked so that the block can move while it is enlarged. Pointers taken from buffer->text
    // before this call may be stale after it, even when it fails.
    GlobalUnlock(buffer->handle);
    HGLOBAL handle = GlobalReAlloc(buffer->handle, capacity, GMEM_MOVEABLE | GMEM_ZEROINIT);
    char* text = handle ? static_cast<char*>(GlobalLock(handle)) : nullptr;
    if (!text) {
        // The old block is still valid when the reallocation failed.
        if (handle)
            buffer->handle = handle;
        buffer->text = static_cast<char*>(GlobalLock(buffer->handle));
        showOutOfMemory();
        return false;
    }
    // Clears just the added part, bytes 512 to 767 at the first growth.
    memset(text + buffer->capacity, 0, kGlobalTextStep);
    buffer->handle = handle;
    buffer->text = text;
    buffer->capacity = capacity;
    return true;
}

bool appendGlobalTextChar(GlobalTextBuffer* buffer, char c)
{
    if (buffer->capacity - buffer->length < 2 && !growGlobalTextBuffer(buffer))
        return false;
    buffer->text[buffer->length++] = c;
    buffer->text[buffer->length] = '\0';
    return true;
}

bool appendGlobalText(GlobalTextBuffer* buffer, const char* text)
{
    size_t n = text ? strlen(text) : 0;
    // The 1 is for the terminator. With 500 characters used, adding 100 needs 601 bytes, so 512
    // grows once to 768. If a later step fails, the text is unchanged but earlier growth stays.
    while (buffer->length + n + 1 > static_cast<size_t>(buffer->capacity))
        if (!growGlobalTextBuffer(buffer))
            return false;
    if (n)
        memcpy(buffer->text + buffer->length, text, n);
    buffer->length += static_cast<int>(n);
    buffer->text[buffer->length] = '\0';
    return true;
}

bool printGlobalTextBuffer(GlobalTextBuffer* buffer, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list measure;
    // vsnprintf uses up the argument list it is given, so measuring works on a copy and `args` is
    // still fresh for the real write.
    va_copy(measure, args);
    // With no buffer it only returns the length without terminator; a negative result means a
    // formatting error and ends in false.
    int n = vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    bool ok = n >= 0;
    // Grow until the whole formatted text fits, so none of it is cut off.
    while (ok && buffer->length + n + 1 > buffer->capacity)
        ok = growGlobalTextBuffer(buffer);
    if (ok) {
        vsnprintf(buffer->text + buffer->length, buffer->capacity - buffer->length, format, args);
        buffer->length += n;
    }
    va_end(args);
    return ok;
}

void resetGlobalTextBuffer(GlobalTextBuffer* buffer)
{
    buffer->length = 0;
    // Clears the full capacity, not just the used part; the block keeps its grown size.
    memset(buffer->text, 0, buffer->capacity);
}

void freeGlobalTextBuffer(GlobalTextBuffer* buffer)
{
    if (!buffer)
        return;
    if (buffer->handle) {
        GlobalUnlock(buffer->handle);
        GlobalFree(buffer->handle);
    }
    free(buffer);
}

// --- growTextBuffer ---

char* growTextBuffer(char** buffer, int* size, int used, int add)
{
    if (!*buffer) {
        // Summed as long long, so that large int values cannot overflow before the limit is
        // tested.
        long long grown = static_cast<long long>(*size) + add;
        if (grown <= 0 || grown > INT_MAX)
            return nullptr;
        char* fresh = static_cast<char*>(calloc(static_cast<size_t>(grown), 1));
        if (fresh) {
            *buffer = fresh;
            *size = static_cast<int>(grown);
        }
        return fresh;
    }
    // Size 100 with 90 used and 20 to add needs 110, so the buffer becomes 100 + 20 + 128 = 248
    // bytes. If the room suffices, the buffer is returned as it is.
    if (*size < static_cast<long long>(used) + add) {
        long long grown = static_cast<long long>(*size) + add + 128;
        if (grown > kMaxTextBuffer)
            return nullptr;
        char* moved = static_cast<char*>(realloc(*buffer, static_cast<size_t>(grown)));
        if (!moved)
            return nullptr;
        *buffer = moved;
        *size = static_cast<int>(grown);
    }
    return *buffer;
}
