/*
 * Turns a print template into a stream of coded items and back, and loads and saves such streams
 * as files. Reading goes from ByteReader, which hands out numbers, strings and raw bytes, to
 * TemplateReader, whose main loop sends items to the template, the current page or an object.
 * Blocks of style and text items have no end mark, so their readers pass the code that stopped
 * them back to the caller. Writing gathers the whole stream in a ByteWriter first. The order
 * written matters: the header reader stops at the first code it does not know, and the page count
 * must come before the pages.
 */
#include "model/printtemplatefile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "model/filekinds.h"
#include "resources/resource.h"
#include "services/fileservices.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/strutil.h"

namespace {

// Codes of the file.
enum : short {
    // An item is a two byte code followed by a payload whose form depends on the code alone. No
    // length is stored, so a reader cannot step over a code it does not know. The numbers are in
    // files and must keep their meaning.
    C_MAGIC = 0,
    C_VERSION = 1,
    C_GAMESYSTEM = 2,
    C_OBJECTS = 3,
    C_TEXTBLOCK = 4,
    C_STYLEBLOCK = 5,
    C_COLORS = 6,
    C_OBJECT = 7,
    C_RECT = 8,
    C_OBJ_TEXTBLOCK = 9,
    T_FACE = 10,
    T_SIZE = 11,
    T_STYLE = 12,
    T_CHARSET = 13,
    T_COLOR = 14,
    T_ALIGN = 15,
    T_FIRSTINDENT = 16,
    T_DEFTAB = 17,
    T_TABS = 18,
    C_STRING = 19,
    C_OBJ_STYLE = 20,
    S_FRAMED = 21,
    S_FILLED = 22,
    S_RULED = 23,
    S_PENWIDTH = 24,
    S_LINECOLOR = 25,
    S_FILLCOLOR = 26,
    C_END = 27,
    C_END_OBJECT = 28,
    TAB_POSITION = 29,
    TAB_KIND = 30,
    T_LINEHEIGHT = 31,
    TAB_END = 32,
    C_METABITS = 33,
    C_EXTENTX = 34,
    C_EXTENTY = 35,
    C_MAPMODE = 36,
    T_COLUMNS = 37,
    T_COLSPACING = 38,
    C_CORNERW = 39,
    C_CORNERH = 40,
    T_PITCH = 41,
    C_PAGECOUNT = 42,
    C_PAGE = 43,
    C_PAGENAME = 44,
    T_LEFTINDENT = 45,
    S_HCELLS = 46,
    S_VCELLS = 47,
    T_WRAPTABS = 48,
    C_LEVEL = 49,
    C_DESCRIPTION = 50,
    C_SHEETTYPE = 51,
    C_INCLUDE = 52,
    T_ORIENTATION = 53,
    C_REFKIND = 54,
    C_DEFAULTFILE = 55,
    C_PROGRAMVERSION = 56,
    C_PAGEKIND = 57,
    C_CONDITION = 58,
    C_BACKGROUND = 59,
    C_ID = 60,
    C_NEXTID = 61,
    C_PREVID = 62,
    C_TAG = 63,
    C_LASTID = 64,
    C_CONTBOX = 65,
    C_PICKIND = 66,
    C_PICWIDTH = 67,
    C_PICHEIGHT = 68,
    C_PICBITS = 69,
    C_PICBYTES = 70,
    C_INHIBIT = 71,
    C_LANDSCAPE = 72,
    C_SIDES = 73,
    C_ROTATION = 74,
    C_FORMHEIGHT = 75,
    C_FORMWIDTH = 76,
    C_PROMPTMARGINS = 77,
    C_GAPS = 78,
    T_ZOOMABLE = 79,
};

// Both limits are checked before the entries are read, so a damaged count cannot ask for a huge
// list.
constexpr int kMaxTabStops = 1000;
constexpr int kMaxGaps = 1000;

// The bytes of a file, read front to back; every read checks what is left. Read from an
// open file, a window of it is kept in a buffer, and a picture's bytes go from the file
// straight to where they are kept: a template is mostly its pictures, and reading the
// whole file first would touch and copy every byte twice.
class ByteReader {
public:
    // Over bytes in memory the window is the whole input and file_ stays null, so need() never
    // tries to read on. The bytes are not copied and must outlive the reader.
    ByteReader(const unsigned char* bytes, size_t size) : bytes_(bytes), size_(size), total_(size) {}
    // The `total` bytes from the file's current position.
    ByteReader(HANDLE file, size_t total) : file_(file), total_(total) {}
    // A copy's bytes_ would still point into the first reader's buffer_, and both would move the
    // same file position.
    ByteReader(const ByteReader&) = delete;
    ByteReader& operator=(const ByteReader&) = delete;
    // Low byte first and signed: the bytes FF FF give -1. The value is left alone when fewer than
    // two bytes remain.
    bool readShort(short* value)
    {
        // need() may move the window and change bytes_ and pos_, so it has to run before either is
        // used.
        if (!need(2))
            return false;
        *value = (short)(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
        pos_ += 2;
        return true;
    }
    bool readLong(long* value)
    {
        if (!need(4))
            return false;
        // Put together as unsigned, since shifting a high byte such as 0xFF into the sign bit of a
        // signed value is to be avoided.
        DWORD v = (DWORD)bytes_[pos_] | ((DWORD)bytes_[pos_ + 1] << 8) | ((DWORD)bytes_[pos_ + 2] << 16) |
                  ((DWORD)bytes_[pos_ + 3] << 24);
        *value = (long)v;
        pos_ += 4;
        return true;
    }
    // The bytes stay valid until the next read.
    bool readBytes(size_t count, const unsigned char** bytes)
    {
        if (!need(count))
            return false;
        *bytes = bytes_ + pos_;
        pos_ += count;
        return true;
    }
    // Copies what the window still holds, then reads the rest from the file directly into the
    // target. With 100 bytes unread in the window and 5000 wanted, 100 are copied and 4900 come
    // from the file. For bytes in memory the first test already ensures that the window holds
    // everything.
    bool readInto(size_t count, unsigned char* to)
    {
        if (count > left())
            return false;
        size_t held = std::min(count, size_ - pos_);
        memcpy(to, bytes_ + pos_, held);
        pos_ += held;
        if (held == count)
            return true;
        // The window is used up: the rest comes from the file.
        base_ += size_;
        // base_ has just taken in the whole window, so emptying it here keeps base_ + pos_ equal
        // to the bytes used so far.
        pos_ = size_ = 0;
        // ReadFile may deliver less than asked, hence the loop; success with 0 bytes means the
        // file ended early and counts as a failure.
        for (size_t done = held; done < count;) {
            DWORD got = 0;
            if (!ReadFile(file_, to + done, (DWORD)(count - done), &got, nullptr) || got == 0)
                return false;
            // These bytes bypass the window, so base_ must count them or left() would promise more
            // than the file has.
            done += got;
            base_ += got;
        }
        return true;
    }
    // A signed short length, then that many bytes without a terminator. The longest string is
    // therefore 32767 bytes, a negative length is an error, and zero bytes inside are kept.
    bool readString(std::string* text)
    {
        short n = 0;
        const unsigned char* bytes;
        if (!readShort(&n) || n < 0 || !readBytes((size_t)n, &bytes))
            return false;
        text->assign(reinterpret_cast<const char*>(bytes), (size_t)n);
        return true;
    }
    // A string into a fixed field; longer than the field allows is a read error.
    bool readName(char* field, int size)
    {
        std::string text;
        // `size` includes the terminator: a field of 24 takes 23 characters. An embedded zero is
        // refused because it would cut the name short unnoticed. The field is unchanged on
        // failure.
        if (!readString(&text) || (int)text.size() >= size || text.find('\0') != std::string::npos)
            return false;
        memcpy(field, text.c_str(), text.size() + 1);
        return true;
    }
    // Bytes not yet handed out, including those still in the file. Counts read from the input are
    // compared with this before memory is set aside for them.
    size_t left() const { return total_ - base_ - pos_; }

private:
    // Whether `count` bytes are in the window, reading on from the file when not.
    bool need(size_t count)
    {
        // pos_ never passes size_, so this unsigned subtraction cannot wrap around.
        if (size_ - pos_ >= count)
            return true;
        // Refusing more than left() before the buffer grows keeps a false count from causing a
        // large allocation.
        if (!file_ || count > left())
            return false;
        size_t kept = size_ - pos_;
        // A request above the window size, such as a big metafile, enlarges the buffer, which then
        // stays that large.
        if (buffer_.size() < std::max(count, kWindow))
            buffer_.resize(std::max(count, kWindow));
        // The unread tail moves to the front, so a value split by the end of the window becomes
        // contiguous. With 1 byte unread and 4 needed, that byte lands at index 0 and the file
        // supplies the others behind it.
        memmove(buffer_.data(), buffer_.data() + pos_, kept);
        base_ += pos_;
        pos_ = 0;
        size_ = kept;
        // Set again on every refill, because resizing may have moved the buffer.
        bytes_ = buffer_.data();
        // base_ is now the offset of the window's start, so this limits reading to the bytes
        // announced to the constructor, even if the file has grown since.
        size_t wanted = std::min(buffer_.size(), total_ - base_);
        // Stops as soon as `count` bytes are there; a short read does not have to fill the window.
        while (size_ < count) {
            DWORD got = 0;
            if (!ReadFile(file_, buffer_.data() + size_, (DWORD)(wanted - size_), &got, nullptr) || got == 0)
                return false;
            size_ += got;
        }
        return true;
    }

    static constexpr size_t kWindow = 64 * 1024;
    // For a file reader, base_ + pos_ is what callers have consumed and base_ + size_ is how far
    // the file itself has been read. Code that moves one of them has to keep both sums true.
    HANDLE file_ = nullptr;
    std::vector<unsigned char> buffer_;
    const unsigned char* bytes_ = nullptr;
    size_t size_ = 0;    // bytes in the window
    size_t pos_ = 0;     // read in the window
    size_t base_ = 0;    // bytes before the window
    size_t total_ = 0;   // bytes of the whole
};

// Why a read stopped; the message is shown once at the end.
enum class Stop { None, ReadError, Shown };

// Builds one template from one input. A method that returns false has first recorded the reason in
// stop_, through fail() or shown(), and its callers just pass the false on; read() then decides
// whether a message is still due.
class TemplateReader {
public:
    TemplateReader(const unsigned char* bytes, size_t size, const char* title) : in_(bytes, size), title_(title) {}
    TemplateReader(HANDLE file, size_t size, const char* title) : in_(file, size), title_(title) {}
    PrintTemplate* read();

private:
    // Reads an item code and remembers it for the error message; -1 stands for a code that could
    // not be read at all.
    bool code(short* c)
    {
        if (!in_.readShort(c)) {
            last_ = -1;
            return false;
        }
        last_ = *c;
        return true;
    }
    // Sets the reason and yields false, so it fits both `return fail();` and `ok = something ||
    // fail();`.
    bool fail() { return stop_ = Stop::ReadError, false; }
    // For failures that have already been put to the user; read() then adds no message of its own.
    bool shown() { return stop_ = Stop::Shown, false; }
    bool readStyleBlock(DrawStyle* style, short* next);
    bool readTextBlock(TextProperties* props, short* next);
    bool readTabs(TextProperties* props);
    bool readObjects();
    // Reads one object from its code 7; the code that ended it goes to `end`.
    bool readObject(TemplateObject** result, short* end);
    bool readObjectItem(TemplateObject* object, short c, bool* handled, short* next);
    bool readMetafile(TemplateObject* object);
    bool readPictureBytesItem(TemplateObject* object);
    bool selectPage(short index);

    ByteReader in_;
    const char* title_;
    PrintTemplate* tmpl_ = nullptr;
    short last_ = -1;
    Stop stop_ = Stop::None;
    // Upper bound for page indexes. It starts at 1 because read() makes the first page before any
    // item arrives.
    int announcedPages_ = 1;
    // Set by the end code, also when that turns up inside an object list; it ends the loop in
    // read() without making the read a failure.
    bool ended_ = false;
};

// Reads style items in any order until a code that is not one of them, which goes to `next`
// already consumed. The caller must act on it instead of reading another. The flag items carry no
// value: their presence sets the bit, and nothing here clears one.
bool TemplateReader::readStyleBlock(DrawStyle* style, short* next)
{
    short c = 0, v = 0;
    long l = 0;
    for (;;) {
        if (!code(&c))
            return fail();
        switch (c) {
        case S_FRAMED: style->flags |= STYLE_FRAMED; break;
        case S_FILLED: style->flags |= STYLE_FILLED; break;
        case S_RULED: style->flags |= STYLE_RULED; break;
        case S_PENWIDTH:
            if (!in_.readShort(&v))
                return fail();
            style->penWidth = v;
            break;
        case S_LINECOLOR:
            if (!in_.readLong(&l))
                return fail();
            style->lineColor = (COLORREF)l;
            break;
        case S_FILLCOLOR:
            if (!in_.readLong(&l))
                return fail();
            style->fillColor = (COLORREF)l;
            break;
        case S_HCELLS:
        case S_VCELLS:
            if (!in_.readShort(&v))
                return fail();
            // The count has eight bits in DrawStyle::flags, so just the low byte is taken: 258
            // becomes 2.
            if (c == S_HCELLS)
                setHorizontalCells(style, v & 0xFF);
            else
                setVerticalCells(style, v & 0xFF);
            break;
        default: *next = c; return true;
        }
    }
}

// Replaces the tab list. The array is owned by `props` and paired with free(), so it has to come
// from the C allocator.
bool TemplateReader::readTabs(TextProperties* props)
{
    short n = 0;
    if (!in_.readShort(&n) || n < 0 || n > kMaxTabStops)
        return fail();
    // Pointer and count are reset together before allocating, so a failure below leaves a valid
    // empty list.
    free(props->tabs);
    props->tabs = nullptr;
    props->tabCount = 0;
    if (n == 0)
        return true;
    // Zeroed, so a stop that brings just its end code, or one of its two values, has 0 for the
    // rest.
    props->tabs = static_cast<TabStop*>(calloc((size_t)n, sizeof(TabStop)));
    if (!props->tabs)
        return fail();
    props->tabCount = n;
    for (int i = 0; i < n; i++) {
        short c = 0, v = 0;
        // One tab stop: position and kind in any order, closed by TAB_END. A repeated value
        // overwrites the earlier one.
        for (;;) {
            if (!code(&c))
                return fail();
            if (c == TAB_END)
                break;
            if (c != TAB_POSITION && c != TAB_KIND) {
                showMessage("Bad pcode found in tab list.");
                return shown();
            }
            if (!in_.readShort(&v))
                return fail();
            if (c == TAB_POSITION)
                props->tabs[i].position = v;
            else
                props->tabs[i].kind = v;
        }
    }
    return true;
}

// Works like readStyleBlock: the first code that is no text item ends the block and goes to
// `next`.
bool TemplateReader::readTextBlock(TextProperties* props, short* next)
{
    // Values for items the block may lack: a default tab of 720 twips, half an inch, and both
    // flags off. The writer leaves T_ZOOMABLE out when it is off, so absence has to mean off.
    props->defaultTab = 720;
    props->flags &= ~(TEXT_WRAP_TABS | TEXT_ZOOMABLE);
    short c = 0, v = 0;
    long l = 0;
    for (;;) {
        if (!code(&c))
            return fail();
        switch (c) {
        case T_FACE:
            if (!in_.readName(props->faceName, sizeof props->faceName))
                return fail();
            break;
        case T_TABS:
            // readTabs has already recorded its reason. Calling fail() here would turn a shown
            // error into a read error and bring up a second message.
            if (!readTabs(props))
                return false;
            break;
        case T_COLOR:
            if (!in_.readLong(&l))
                return fail();
            props->textColor = (COLORREF)l;
            break;
        case T_STYLE:
        case T_SIZE:
        case T_CHARSET:
        case T_PITCH:
        case T_WRAPTABS:
        case T_FIRSTINDENT:
        case T_LEFTINDENT:
        case T_DEFTAB:
        case T_ORIENTATION:
        case T_COLUMNS:
        case T_COLSPACING:
        case T_LINEHEIGHT:
        case T_ALIGN:
        case T_ZOOMABLE:
            // All the codes of this group carry one short, read once here before the inner switch
            // stores it.
            if (!in_.readShort(&v))
                return fail();
            switch (c) {
            case T_STYLE: props->style = v; break;
            case T_SIZE: props->fontSize = v; break;
            case T_CHARSET: props->charSet = (unsigned char)v; break;
            case T_PITCH: props->pitchAndFamily = (unsigned char)v; break;
            case T_WRAPTABS:
                props->flags = (v & 1) ? props->flags | TEXT_WRAP_TABS : props->flags & ~TEXT_WRAP_TABS;
                break;
            case T_FIRSTINDENT:
                // A negative first indent is turned into a left indent: -360 gives leftIndent 360
                // and firstIndent 0. A T_LEFTINDENT item that follows replaces that value. -32768
                // has no positive counterpart in a short, so it gives firstIndent 0 and leaves
                // leftIndent alone.
                if (v < 0 && v != -32768) {
                    props->leftIndent = (short)-v;
                    props->firstIndent = 0;
                } else {
                    props->firstIndent = v < 0 ? 0 : v;
                }
                break;
            case T_LEFTINDENT: props->leftIndent = v; break;
            case T_DEFTAB: props->defaultTab = v; break;
            case T_ORIENTATION: props->orientation = v; break;
            case T_COLUMNS: props->columns = v; break;
            case T_COLSPACING: props->columnSpacing = v; break;
            case T_LINEHEIGHT: props->lineHeight = v; break;
            case T_ALIGN: props->alignment = v; break;
            case T_ZOOMABLE:
                props->flags = (v & 1) ? props->flags | TEXT_ZOOMABLE : props->flags & ~TEXT_ZOOMABLE;
                break;
            default: break;
            }
            break;
        default: *next = c; return true;
        }
    }
}

// A Windows metafile's records must lie within its bytes and end with the end record
// before anything plays them.
bool metafileBitsHold(const unsigned char* bytes, size_t size)
{
    // Neither helper checks bounds; the size tests below must come before each use.
    auto word = [&](size_t at) { return (unsigned)(bytes[at] | (bytes[at + 1] << 8)); };
    auto dword = [&](size_t at) { return (DWORD)word(at) | ((DWORD)word(at + 2) << 16); };
    // The header is 9 words, 18 bytes.
    if (size < 18)
        return false;
    unsigned type = word(0), headerWords = word(2);
    if ((type != 1 && type != 2) || headerWords != 9)
        return false;
    size_t at = 18;
    // A record begins with its length in words, four bytes, and its function number, two bytes. So
    // 6 bytes must remain before either is looked at.
    while (at + 6 <= size) {
        DWORD words = dword(at);
        // Fewer than 3 words could not hold the record's own head, and 0 would keep the loop in
        // place forever. Dividing the remainder, not doubling `words`, avoids overflow. At offset
        // 18 of 24 bytes, 3 words fit exactly and 4 do not.
        if (words < 3 || words > (size - at) / 2)
            return false;
        // Function 0 is the end record, and bytes after it are not examined. Running out of
        // records without meeting it is a failure.
        if (word(at + 4) == 0)
            return true;
        at += (size_t)words * 2;
    }
    return false;
}

// Reads a byte count and the metafile bits, and makes the object's metafile handle from them.
bool TemplateReader::readMetafile(TemplateObject* object)
{
    long n = 0;
    const unsigned char* bytes = nullptr;
    if (!in_.readLong(&n))
        return fail();
    // The sign is tested first, since a negative count cast to size_t would be enormous.
    if (n < 0 || (size_t)n > in_.left()) {
        showMessage("Error reading metafile bits");
        return shown();
    }
    if (!in_.readBytes((size_t)n, &bytes))
        return fail();
    // The bytes have been consumed by now, so for another kind they are dropped and the stream
    // stays in step.
    if (object->kind != TOBJ_METAFILE)
        return true;
    if (!metafileBitsHold(bytes, (size_t)n)) {
        showMessage("Error reading metafile bits");
        return shown();
    }
    // A second C_METABITS in the same object replaces the first, whose handle would otherwise
    // leak.
    if (object->metafile)
        DeleteMetaFile(object->metafile);
    // The handle does not depend on `bytes`, which point into the reader's window and go stale at
    // the next read.
    object->metafile = SetMetaFileBitsEx((UINT)n, bytes);
    if (!object->metafile) {
        showMessage("Can't allocate memory for metafile picture");
        return shown();
    }
    object->metafileSize = (int)n;
    return true;
}

// Reads a count and the picture's bytes into memory the object owns. Bytes that arrive whole but
// are no usable picture do not stop the template from loading; missing bytes do.
bool TemplateReader::readPictureBytesItem(TemplateObject* object)
{
    long n = 0;
    if (!in_.readLong(&n) || n < 0 || (size_t)n > in_.left())
        return fail();
    if (object->kind != TOBJ_BITMAP) {
        showMessage("non-bitmap has bitmap bytes");
        return fail();
    }
    // Drops the picture of an earlier C_PICBYTES in the same object, also when the new count is 0.
    freePicture(&object->picture);
    if (n == 0)
        return true;
    object->picture.bytes = static_cast<unsigned char*>(malloc((size_t)n));
    if (!object->picture.bytes) {
        showOutOfMemory();
        return shown();
    }
    // Goes past the window, so a large picture is neither buffered nor copied twice.
    if (!in_.readInto((size_t)n, object->picture.bytes)) {
        freePicture(&object->picture);
        return fail();
    }
    object->picture.byteCount = n;
    // Damaged bytes are kept out of drawing: the object then shows as an empty frame.
    if (!readPictureInfo(&object->picture))
        freePicture(&object->picture);
    return true;
}

// Handles one item inside an object. `handled` false with a true result means that the code is no
// object item, and the caller judges it. `next` is -1 unless a style or text block ran and left
// its ending code there. Payloads are read before the kind is checked, so an item that is merely
// ignored still leaves the stream at the next code.
bool TemplateReader::readObjectItem(TemplateObject* o, short c, bool* handled, short* next)
{
    *handled = true;
    *next = -1;
    short v = 0;
    long l = 0;
    std::string text;
    // True for kinds 6 and 7. Kind 13 is text too but cannot occur here, as readObject refuses it.
    bool text7 = o->kind == TOBJ_TEXTBOX || o->kind == TOBJ_TEXT;
    auto shortItem = [&]() { return in_.readShort(&v) ? true : fail(); };
    auto longItem = [&]() { return in_.readLong(&l) ? true : fail(); };
    switch (c) {
    case C_RECT: {
        // Left, top, right, bottom as signed shorts, so a coordinate reaches at most 32767 twips,
        // about 22.75 inches.
        short r[4];
        for (short& side : r)
            if (!in_.readShort(&side))
                return fail();
        o->twipsRect = {r[0], r[1], r[2], r[3]};
        return true;
    }
    case C_OBJ_STYLE: return readStyleBlock(&o->style, next);
    case C_OBJ_TEXTBLOCK:
        if (!text7) {
            showMessage("non-text object has text attributes");
            return fail();
        }
        return readTextBlock(&o->textProps, next);
    case C_STRING:
        if (!in_.readString(&text)) {
            if (text7) {
                showMessage("Couldn't read text object string");
                return shown();
            }
            return fail();
        }
        // hasText is set even for a string of length 0, which keeps an empty text apart from none.
        // A picture reference uses the same code for its reference.
        if (text7) {
            o->text = text;
            o->hasText = true;
        } else if (o->kind == TOBJ_PICTURE_REF) {
            o->reference = text;
        } else {
            showMessage("non-text object has string");
            return fail();
        }
        return true;
    case C_ID:
    case C_NEXTID:
    case C_PREVID:
        if (!longItem())
            return false;
        // The conditional picks the field to assign to; for other kinds the number is read and
        // dropped.
        if (text7)
            (c == C_ID ? o->id : c == C_NEXTID ? o->nextId : o->prevId) = (int)l;
        return true;
    case C_TAG:
        if (!in_.readString(&text))
            return fail();
        if (text7)
            o->continuationTag = text;
        return true;
    case C_CONTBOX:
        if (!shortItem())
            return false;
        if (text7)
            o->textFlags = (v & 1) ? o->textFlags | TEXT_CONTINUATION_BOX : o->textFlags & ~TEXT_CONTINUATION_BOX;
        return true;
    case C_GAPS: {
        short n = 0;
        if (!in_.readShort(&n) || n < 0 || n > kMaxGaps)
            return fail();
        // Collected first, so a list that breaks off leaves the object's gaps as they were, and an
        // object without text still consumes its pairs.
        std::vector<LineGap> gaps;
        for (int i = 0; i < n; i++) {
            short start = 0, length = 0;
            if (!in_.readShort(&start) || !in_.readShort(&length))
                return fail();
            // The file has start before length, LineGap has length before start.
            gaps.push_back({length, start});
        }
        if (text7) {
            // A stored list of 0 gaps also creates a list. insertGap keeps it sorted by start,
            // whatever the order in the file.
            if (!o->lineGaps)
                o->lineGaps = new LineGapList;
            for (const LineGap& g : gaps)
                o->lineGaps->insertGap(g.start, g.length);
        }
        return true;
    }
    case C_MAPMODE:
        if (!shortItem())
            return false;
        if (o->kind != TOBJ_METAFILE) {
            showMessage("non-metafile has mode");
            return fail();
        }
        o->mapMode = v;
        return true;
    case C_EXTENTX:
    case C_EXTENTY:
        if (!shortItem())
            return false;
        if (o->kind == TOBJ_METAFILE)
            (c == C_EXTENTX ? o->extentX : o->extentY) = v;
        return true;
    case C_METABITS: return readMetafile(o);
    case C_PICKIND:
        if (!shortItem())
            return false;
        if (o->kind != TOBJ_BITMAP) {
            showMessage("non-bitmap has bitmap type");
            return fail();
        }
        o->picture.kind = v;
        return true;
    case C_PICWIDTH:
    case C_PICHEIGHT:
    case C_PICBITS:
        if (!shortItem())
            return false;
        // The picture's own header is the authority once its bytes are read.
        if (o->kind == TOBJ_BITMAP && !o->picture.bytes)
            (c == C_PICWIDTH ? o->picture.width : c == C_PICHEIGHT ? o->picture.height : o->picture.bitDepth) = v;
        return true;
    case C_PICBYTES: return readPictureBytesItem(o);
    case C_REFKIND:
        if (!shortItem())
            return false;
        if (o->kind == TOBJ_PICTURE_REF)
            o->refKind = v;
        return true;
    case C_DEFAULTFILE:
        if (!in_.readString(&text))
            return fail();
        if (o->kind == TOBJ_PICTURE_REF)
            o->defaultFile = text;
        return true;
    case C_CORNERW:
    case C_CORNERH:
        if (!shortItem())
            return false;
        if (o->kind != TOBJ_ROUNDRECT) {
            showMessage(c == C_CORNERW ? "Non round box has corner width" : "Non round box has corner height");
            return fail();
        }
        (c == C_CORNERW ? o->cornerWidth : o->cornerHeight) = v;
        return true;
    case C_SIDES:
        if (!shortItem())
            return false;
        if (o->kind != TOBJ_POLYGON) {
            showMessage("non-polygon has number of sides.");
            return fail();
        }
        // Polygon points are computed from this count, so anything below a triangle or above the
        // limit ends the read.
        if (v < 3 || v > kMaxPolygonSides)
            return fail();
        o->sides = v;
        return true;
    case C_ROTATION:
        if (!shortItem())
            return false;
        if (o->kind != TOBJ_POLYGON) {
            showMessage("non-polygon has angle.");
            return fail();
        }
        o->rotation = v;
        return true;
    // Not a failure: this is how readObject meets the end of the object.
    default: *handled = false; return true;
    }
}

// Reads the kind, then items until an end code. `result` is set as soon as the object exists, so
// after a failure the caller still has it and must free or keep it.
bool TemplateReader::readObject(TemplateObject** result, short* end)
{
    short c = 0, kind = 0;
    if (!code(&c) || c != C_OBJECT || !in_.readShort(&kind))
        return fail();
    // Refuses numbers outside 1 to 14, and 13, which exists just in printable copies.
    if (!isStoredKind(kind))
        return fail();
    // No template is passed: the ids come from the file, and reading objects must not advance
    // lastObjectId.
    TemplateObject* object = newTemplateObject(nullptr, kind);
    if (!object)
        return shown();
    // What a file without these items means: six sides, and corners of 0 instead of the 144 twips
    // of a newly made round rectangle.
    object->sides = kind == TOBJ_POLYGON ? 6 : 0;
    object->cornerWidth = object->cornerHeight = 0;
    *result = object;
    bool haveCode = false;
    for (;;) {
        // After a block its ending code is already in `c`, and reading again would lose it. For
        // example, a style block followed by code 39 returns 39 in `next`, and the next turn
        // treats it as the corner width.
        if (!haveCode && !code(&c))
            return fail();
        haveCode = false;
        bool handled;
        short next = -1;
        if (!readObjectItem(object, c, &handled, &next))
            return false;
        if (!handled) {
            // C_END in place of C_END_OBJECT means the list was cut off; readObjects deals with
            // that. Any other code here is unknown.
            if (c != C_END_OBJECT && c != C_END) {
                showMessage("Missing end of object");
                return shown();
            }
            *end = c;
            return true;
        }
        if (next != -1) {
            c = next;
            last_ = c;
            haveCode = true;
        }
    }
}

// Fills the current page from a count and that many objects, replacing what the page held.
bool TemplateReader::readObjects()
{
    short n = 0;
    if (!in_.readShort(&n) || n < 0)
        return fail();
    TemplatePage* page = tmpl_->currentPage;
    if (n > kMaxPageObjects) {
        showMessage("Can't allocate object list");
        return shown();
    }
    // A page starts with room for 100, so the usual list needs no growing. growPageObjects works
    // on the current page, which is the one taken above.
    if (n > page->capacity && !growPageObjects(tmpl_, n)) {
        showMessage("Can't allocate object list");
        return shown();
    }
    // Nothing has been read yet, so a second object list for a page starts from empty instead of
    // adding to the first.
    for (TemplateObject* old : page->objects)
        freeTemplateObject(nullptr, old);
    page->objects.clear();
    for (int i = 0; i < n; i++) {
        TemplateObject* object = nullptr;
        short end = C_END_OBJECT;
        bool ok = readObject(&object, &end);
        // Added before `ok` is looked at: a half-read object then belongs to the page and is freed
        // with the template.
        if (object)
            page->objects.push_back(object);
        if (!ok)
            return false;
        // A cut off list is reported but not fatal: the objects so far, including this one, are
        // kept and the read ends as a success.
        if (end == C_END) {
            showMessage("Found truncated item list");
            ended_ = true;
            break;
        }
    }
    // Pages without a name get one from their position: index 0 becomes "Page 1". A C_PAGENAME
    // that follows still replaces it.
    if (page->name.empty()) {
        char name[32];
        snprintf(name, sizeof name, "Page %d", tmpl_->currentPageIndex + 1);
        page->name = name;
    }
    return true;
}

// Makes the page at `index` current, creating it on first use. The slots exist already, since the
// page count item sized the list to announcedPages_.
bool TemplateReader::selectPage(short index)
{
    if (index < 0 || index >= announcedPages_)
        return fail();
    if (tmpl_->pages[(size_t)index] == nullptr) {
        TemplatePage* page = newTemplatePage(tmpl_);
        if (!page)
            return fail();
        tmpl_->pages[(size_t)index] = page;
    }
    setCurrentPage(tmpl_, index);
    return true;
}

// Runs the item loop and returns a template the caller owns, or null after a message. `c` holds
// the code to act on; each turn handles it and then fetches the next, unless a block has already
// done so.
PrintTemplate* TemplateReader::read()
{
    tmpl_ = newPrintTemplate();
    if (!tmpl_) {
        showMessage("Can't allocate memory to read print template");
        return nullptr;
    }
    TemplatePage* first = newTemplatePage(tmpl_);
    if (!first || !growPageArray(tmpl_, 5)) {
        // The page is not in the template's list yet, so freePrintTemplate would miss it.
        delete first;
        showMessage("No memory for object list for print template");
        freePrintTemplate(tmpl_);
        return nullptr;
    }
    // Having a page before the first item lets page and object items work in a file that never
    // selects one.
    tmpl_->pages.push_back(first);
    setCurrentPage(tmpl_, 0);

    short c = 0, v = 0;
    long l = 0;
    bool ok = code(&c) || fail();
    while (ok && !ended_) {
        bool readNext = true;
        // Fetched again each turn because a C_PAGE item changes the current page.
        TemplatePage* page = tmpl_->currentPage;
        switch (c) {
        case C_MAGIC:
            ok = in_.readLong(&l) || fail();
            if (ok && l != kPrintTemplateMagic) {
                showMessage("File %s not print template", title_);
                ok = shown();
            }
            break;
        case C_VERSION:
            ok = in_.readShort(&v) || fail();
            if (ok && v > kPrintTemplateVersion) {
                showMessage("Bad version (%d) on file %s", v, title_);
                ok = shown();
            }
            break;
        case C_PROGRAMVERSION:
            ok = in_.readShort(&v) || fail();
            if (ok && v > kPrintTemplateProgramVersion) {
                showMessage("This version of the application (%d) cannot read this print template (%d)",
                            kPrintTemplateProgramVersion, v);
                ok = shown();
            }
            break;
        case C_GAMESYSTEM: ok = in_.readName(tmpl_->gameSystem, sizeof tmpl_->gameSystem) || fail(); break;
        case C_SHEETTYPE: ok = in_.readName(tmpl_->sheetType, sizeof tmpl_->sheetType) || fail(); break;
        case C_LEVEL:
            ok = in_.readShort(&v) || fail();
            // Through unsigned short, so that levels above 32767 survive: 40000 is stored as
            // -25536 and comes back as 40000.
            tmpl_->level = (unsigned short)v;
            break;
        case C_DESCRIPTION: ok = in_.readString(&tmpl_->description) || fail(); break;
        case C_INCLUDE: ok = in_.readString(&tmpl_->includeFile) || fail(); break;
        case C_STYLEBLOCK:
            ok = readStyleBlock(&tmpl_->defaultStyle, &c);
            // `c` already holds the code that ended the block; reading another would skip an item.
            readNext = false;
            break;
        case C_TEXTBLOCK:
            ok = readTextBlock(&tmpl_->defaultTextProps, &c);
            readNext = false;
            break;
        // This code and the next have no payload; being there is the whole message.
        case C_INHIBIT: tmpl_->flags |= TEMPLATE_INHIBIT_DETAILS; break;
        case C_LANDSCAPE: tmpl_->flags |= TEMPLATE_LANDSCAPE; break;
        case C_FORMWIDTH:
        case C_FORMHEIGHT:
        case C_PROMPTMARGINS:
            ok = in_.readShort(&v) || fail();
            (c == C_FORMWIDTH ? tmpl_->formWidth : c == C_FORMHEIGHT ? tmpl_->formHeight : tmpl_->promptForMargins) = v;
            break;
        case C_COLORS:
            ok = (in_.readShort(&v) && v >= 0) || fail();
            // Every announced colour is read, but those beyond the 16 of the table are dropped so
            // that the next code is found.
            for (int i = 0; ok && i < v; i++) {
                ok = in_.readLong(&l) || fail();
                if (ok && i < 16)
                    tmpl_->customColors[i] = (COLORREF)l;
            }
            break;
        case C_LASTID:
            ok = in_.readLong(&l) || fail();
            tmpl_->lastObjectId = (int)l;
            break;
        case C_PAGECOUNT:
            // The count may not be less than the pages present, because resizing below would drop
            // page pointers without freeing them.
            ok = (in_.readShort(&v) && v >= 1 && v <= kMaxTemplatePages && v >= tmpl_->pageCount()) || fail();
            if (ok) {
                // New slots stay null until a C_PAGE selects them. For a count of 3, slot 0 holds
                // the first page while 1 and 2 wait.
                ok = growPageArray(tmpl_, v) || shown();
                announcedPages_ = v;
                if (ok)
                    tmpl_->pages.resize((size_t)v, nullptr);
            }
            break;
        // The index is checked by selectPage, so a template of several pages needs its page count
        // item first.
        case C_PAGE: ok = (in_.readShort(&v) || fail()) && selectPage(v); break;
        case C_PAGEKIND:
            ok = (in_.readShort(&v) && v >= PAGE_NORMAL && v <= PAGE_BACKGROUND) || fail();
            page->kind = v;
            break;
        case C_PAGENAME: ok = in_.readString(&page->name) || fail(); break;
        case C_BACKGROUND: ok = in_.readString(&page->background) || fail(); break;
        case C_CONDITION: ok = in_.readString(&page->condition) || fail(); break;
        case C_OBJECTS: ok = readObjects(); break;
        case C_END: ended_ = true; break;
        default:
            showMessage("Unrecognized pcode (%d) in file %s", c, title_);
            ok = shown();
            break;
        }
        if (ok && !ended_ && readNext)
            ok = code(&c) || fail();
    }
    if (!ok) {
        // Errors marked as shown have had their own message; the others get this one with the last
        // code read.
        if (stop_ == Stop::ReadError)
            showMessage("Error reading print template %s (pcode %d)", title_, last_);
        freePrintTemplate(tmpl_);
        return nullptr;
    }
    // Pages announced but never filled become empty pages, so that no caller meets a
    // missing one.
    for (size_t i = 0; i < tmpl_->pages.size(); i++) {
        if (!tmpl_->pages[i]) {
            TemplatePage* page = newTemplatePage(tmpl_);
            if (!page) {
                tmpl_->pages.erase(std::remove(tmpl_->pages.begin(), tmpl_->pages.end(), nullptr), tmpl_->pages.end());
                freePrintTemplate(tmpl_);
                showOutOfMemory();
                return nullptr;
            }
            char name[32];
            snprintf(name, sizeof name, "Page %d", (int)i + 1);
            page->name = name;
            tmpl_->pages[i] = page;
        }
    }
    // The loop leaves the last selected page current, whereas a loaded template starts at its
    // first.
    setCurrentPage(tmpl_, 0);
    return tmpl_;
}

// ---------------------------------------------------------------------------------------

class ByteWriter {
public:
    // Codes are plain shorts. The writer gathers the whole output in `bytes`, low byte first, as
    // ByteReader expects.
    void code(short c) { shortValue(c); }
    // Keeps the low 16 bits and drops the rest without notice: 40000 is written as 40 9C, which
    // readShort returns as -25536.
    void shortValue(int v)
    {
        bytes.push_back((char)(v & 0xFF));
        bytes.push_back((char)((v >> 8) & 0xFF));
    }
    void longValue(long v)
    {
        DWORD d = (DWORD)v;
        for (int i = 0; i < 4; i++)
            bytes.push_back((char)((d >> (8 * i)) & 0xFF));
    }
    void item(short c, int v)
    {
        code(c);
        shortValue(v);
    }
    void longItem(short c, long v)
    {
        code(c);
        longValue(v);
    }
    void string(short c, const std::string& text)
    {
        code(c);
        // Longer text is cut at 32767 bytes, since the length has to stay positive in a signed
        // short.
        size_t n = std::min<size_t>(text.size(), 32767);
        shortValue((int)n);
        bytes.append(text, 0, n);
    }
    std::string bytes;
};

// Writes no end mark. The caller must follow with a code that is no style item, or the reader
// would take it into this block.
void writeStyle(ByteWriter& w, const DrawStyle& s)
{
    if (s.flags & STYLE_FILLED)
        w.code(S_FILLED);
    if (s.flags & STYLE_FRAMED)
        w.code(S_FRAMED);
    if (s.flags & STYLE_RULED)
        w.code(S_RULED);
    w.item(S_PENWIDTH, s.penWidth);
    w.longItem(S_FILLCOLOR, (long)s.fillColor);
    w.longItem(S_LINECOLOR, (long)s.lineColor);
    // Counts of 0 and 1 both mean no cells, so neither is stored.
    if (horizontalCells(s) >= 2)
        w.item(S_HCELLS, horizontalCells(s));
    if (verticalCells(s) >= 2)
        w.item(S_VCELLS, verticalCells(s));
}

// The counterpart of readTextBlock, also without an end mark, so the next code written must not be
// a text item.
void writeTextProps(ByteWriter& w, const TextProperties& p)
{
    w.item(T_STYLE, p.style);
    // The length is bounded by the field, leaving out its last byte, so a face name without a
    // terminator cannot run on into the next member.
    w.string(T_FACE, std::string(p.faceName, strnlen(p.faceName, sizeof p.faceName - 1)));
    w.item(T_SIZE, p.fontSize);
    w.item(T_CHARSET, p.charSet);
    w.item(T_PITCH, p.pitchAndFamily);
    w.item(T_WRAPTABS, (p.flags & TEXT_WRAP_TABS) ? 1 : 0);
    w.longItem(T_COLOR, (long)p.textColor);
    // The first indent has to come before the left indent: the reader may set leftIndent from a
    // negative first indent, and the item written after it then has the last word.
    w.item(T_FIRSTINDENT, p.firstIndent);
    w.item(T_LEFTINDENT, p.leftIndent);
    w.item(T_DEFTAB, p.defaultTab);
    w.item(T_ORIENTATION, p.orientation);
    w.item(T_COLUMNS, p.columns);
    w.item(T_COLSPACING, p.columnSpacing);
    w.item(T_LINEHEIGHT, p.lineHeight);
    w.item(T_ALIGN, p.alignment);
    if (p.flags & TEXT_ZOOMABLE)
        w.item(T_ZOOMABLE, 1);
    if (p.tabCount > 0 && p.tabs) {
        // The reader counts stops by this number and their items by TAB_END, so every stop needs
        // its end code.
        w.item(T_TABS, p.tabCount);
        for (int i = 0; i < p.tabCount; i++) {
            w.item(TAB_POSITION, p.tabs[i].position);
            w.item(TAB_KIND, p.tabs[i].kind);
            w.code(TAB_END);
        }
    }
}

// Writes the kind first, because the reader needs it to judge all later items, then the fields
// common to all kinds, those of this kind, and the end code.
void writeObject(ByteWriter& w, const TemplateObject& o)
{
    w.item(C_OBJECT, o.kind);
    w.code(C_RECT);
    w.shortValue((int)o.twipsRect.left);
    w.shortValue((int)o.twipsRect.top);
    w.shortValue((int)o.twipsRect.right);
    w.shortValue((int)o.twipsRect.bottom);
    w.code(C_OBJ_STYLE);
    writeStyle(w, o.style);
    switch (o.kind) {
    case TOBJ_TEXTBOX:
    case TOBJ_TEXT:
        // Tests the flag and not the length, so an empty text is stored as an empty string.
        if (o.hasText)
            w.string(C_STRING, o.text);
        w.code(C_OBJ_TEXTBLOCK);
        writeTextProps(w, o.textProps);
        // Ids of 0, an empty tag and a cleared continuation box are what a new object has, so they
        // are left out.
        if (o.id)
            w.longItem(C_ID, o.id);
        if (o.prevId)
            w.longItem(C_PREVID, o.prevId);
        if (o.nextId)
            w.longItem(C_NEXTID, o.nextId);
        if (!o.continuationTag.empty())
            w.string(C_TAG, o.continuationTag);
        if (o.textFlags & TEXT_CONTINUATION_BOX)
            w.item(C_CONTBOX, 1);
        if (o.lineGaps) {
            w.item(C_GAPS, o.lineGaps->count());
            for (const LineGap& g : o.lineGaps->gaps) {
                // Start before length, the order the reader takes them in.
                w.shortValue(g.start);
                w.shortValue(g.length);
            }
        }
        break;
    case TOBJ_METAFILE: {
        w.item(C_MAPMODE, o.mapMode);
        w.item(C_EXTENTX, o.extentX);
        w.item(C_EXTENTY, o.extentY);
        // With a null buffer the call just returns the size needed; the second call fills the
        // string.
        UINT size = o.metafile ? GetMetaFileBitsEx(o.metafile, 0, nullptr) : 0;
        std::string bits(size, '\0');
        if (size)
            GetMetaFileBitsEx(o.metafile, size, bits.data());
        w.longItem(C_METABITS, (long)size);
        w.bytes += bits;
        break;
    }
    case TOBJ_BITMAP:
        w.item(C_PICKIND, o.picture.kind);
        // The dimensions go before the bytes, because the reader ignores them once the object
        // holds a picture.
        w.item(C_PICWIDTH, o.picture.width);
        w.item(C_PICHEIGHT, o.picture.height);
        w.item(C_PICBITS, o.picture.bitDepth);
        w.longItem(C_PICBYTES, o.picture.bytes ? o.picture.byteCount : 0);
        if (o.picture.bytes)
            w.bytes.append(reinterpret_cast<const char*>(o.picture.bytes), (size_t)o.picture.byteCount);
        break;
    case TOBJ_PICTURE_REF:
        if (!o.reference.empty())
            w.string(C_STRING, o.reference);
        w.item(C_REFKIND, o.refKind);
        if (!o.defaultFile.empty())
            w.string(C_DEFAULTFILE, o.defaultFile);
        break;
    case TOBJ_ROUNDRECT:
        w.item(C_CORNERW, o.cornerWidth);
        w.item(C_CORNERH, o.cornerHeight);
        break;
    case TOBJ_POLYGON:
        w.item(C_SIDES, o.sides);
        w.item(C_ROTATION, o.rotation);
        break;
    // The other kinds have nothing beyond rectangle and style.
    default: break;
    }
    w.code(C_END_OBJECT);
}

// The part after the last slash of either sort: `C:\forms/a.prt` gives `a.prt`. A path without
// slashes is returned whole.
std::string fileTitle(const char* path)
{
    const char* slash = strrchr(path, '\\');
    const char* other = strrchr(path, '/');
    if (other && (!slash || other > slash))
        slash = other;
    return slash ? slash + 1 : path;
}

}   // namespace

// Reads from memory, which has to stay valid until the call returns; a null title becomes an empty
// one in messages.
PrintTemplate* readPrintTemplateBytes(const unsigned char* bytes, size_t size, const char* title)
{
    TemplateReader reader(bytes, size, title ? title : "");
    return reader.read();
}

// Reads from the file's current position to its end. The reader fetches up to 64 KB at a time, so
// afterwards the position may lie beyond the template's end code.
PrintTemplate* readPrintTemplate(HANDLE file, const char* title)
{
    LARGE_INTEGER size{}, position{}, zero{};
    // Moving by zero reports the current position. More than 2 GB - 1 remaining is refused.
    if (!GetFileSizeEx(file, &size) || !SetFilePointerEx(file, zero, &position, FILE_CURRENT) ||
        size.QuadPart - position.QuadPart > 0x7FFFFFFF) {
        showMessage("Error reading print template %s (pcode %d)", title, -1);
        return nullptr;
    }
    TemplateReader reader(file, (size_t)(size.QuadPart - position.QuadPart), title ? title : "");
    return reader.read();
}

// Picks the descriptive items from the start of a file without building a template. It moves the
// file position by whatever it read and does not restore it.
bool readPrintTemplateHeader(HANDLE file, char* gameSystem, int capacity, FileInfo** info)
{
    // The header items come first; a description is at most 32767 bytes.
    const DWORD kHeaderBytes = 8 + 4 + 2 * (4 + 32767) + 64 + 64;
    // The sum is 65682 bytes. Most files may well be shorter; `read` then tells how much of the
    // buffer counts.
    std::vector<unsigned char> bytes(kHeaderBytes);
    DWORD read = 0;
    if (!ReadFile(file, bytes.data(), kHeaderBytes, &read, nullptr))
        return false;
    ByteReader in(bytes.data(), read);
    char ownName[24] = "";
    // The name goes straight into the caller's buffer if there is one. A name that does not fit
    // with its terminator makes the whole call fail.
    char* name = gameSystem && capacity > 0 ? gameSystem : ownName;
    int nameSize = gameSystem && capacity > 0 ? capacity : (int)sizeof ownName;
    char sheetType[24] = "";
    std::string description;
    unsigned level = 0;
    bool seen = false;
    for (;;) {
        short c = 0, v = 0;
        long l = 0;
        // Running out of bytes between items is no error; what has been seen so far decides.
        if (!in.readShort(&c))
            break;
        if (c == C_MAGIC) {
            if (!in.readLong(&l) || l != kPrintTemplateMagic)
                return false;
        } else if (c == C_VERSION) {
            if (!in.readShort(&v) || v > kPrintTemplateVersion)
                return false;
        } else if (c == C_GAMESYSTEM) {
            if (!in.readName(name, nameSize))
                return false;
        } else if (c == C_LEVEL) {
            if (!in.readShort(&v))
                return false;
            level = (unsigned short)v;
        } else if (c == C_DESCRIPTION) {
            if (!in.readString(&description))
                return false;
        } else if (c == C_SHEETTYPE) {
            if (!in.readName(sheetType, sizeof sheetType))
                return false;
            // Skips the line that sets `seen`: a sheet type alone does not make this a template
            // header.
            continue;
        } else {
            // The first other code ends the header, as its payload cannot be skipped. In files
            // written here that is C_PROGRAMVERSION.
            break;
        }
        seen = true;
    }
    if (!seen)
        return false;
    if (info) {
        // The record is the caller's to free. If memory runs out, `info` becomes null although the
        // result is still true.
        auto* made = new (std::nothrow) FileInfo;
        if (made) {
            made->description = description;
            copyBounded(made->gameSystem, name, sizeof made->gameSystem);
            made->sheetType = sheetType;
            made->level = (int)level;
        }
        *info = made;
    }
    return true;
}

// Builds the complete stream in memory. Everything up to the sheet type forms the header that
// readPrintTemplateHeader scans, so an item it does not know must not be put among these.
std::string printTemplateBytes(PrintTemplate* tmpl)
{
    ByteWriter w;
    w.longItem(C_MAGIC, kPrintTemplateMagic);
    w.item(C_VERSION, kPrintTemplateVersion);
    if (!tmpl->description.empty())
        w.string(C_DESCRIPTION, tmpl->description);
    w.string(C_GAMESYSTEM, tmpl->gameSystem);
    w.item(C_LEVEL, (int)(tmpl->level & 0xFFFF));
    w.string(C_SHEETTYPE, tmpl->sheetType);
    w.item(C_PROGRAMVERSION, kPrintTemplateProgramVersion);
    // The text block code ends the style block; the include, flag, form or colour item that
    // follows ends the text block.
    w.code(C_STYLEBLOCK);
    writeStyle(w, tmpl->defaultStyle);
    w.code(C_TEXTBLOCK);
    writeTextProps(w, tmpl->defaultTextProps);
    if (!tmpl->includeFile.empty())
        w.string(C_INCLUDE, tmpl->includeFile);
    if (tmpl->flags & TEMPLATE_INHIBIT_DETAILS)
        w.code(C_INHIBIT);
    if (tmpl->flags & TEMPLATE_LANDSCAPE)
        w.code(C_LANDSCAPE);
    if (tmpl->formWidth > 0 && tmpl->formHeight > 0) {
        w.item(C_FORMWIDTH, tmpl->formWidth);
        w.item(C_FORMHEIGHT, tmpl->formHeight);
    }
    if (tmpl->promptForMargins)
        w.item(C_PROMPTMARGINS, tmpl->promptForMargins);
    w.item(C_COLORS, 16);
    for (COLORREF c : tmpl->customColors)
        w.longValue((long)c);
    w.longItem(C_LASTID, tmpl->lastObjectId);
    // Has to precede the pages: the reader refuses an index at or above the announced count.
    w.item(C_PAGECOUNT, tmpl->pageCount());
    // The loop changes the current page, so the caller's choice is kept here and set again at the
    // end.
    int current = tmpl->currentPageIndex;
    for (int i = 0; i < tmpl->pageCount(); i++) {
        setCurrentPage(tmpl, i);
        const TemplatePage& page = *tmpl->pages[(size_t)i];
        // Selects the page in the reader, so it comes before the items that belong to the page.
        w.item(C_PAGE, i);
        w.item(C_PAGEKIND, page.kind);
        if (!page.name.empty())
            w.string(C_PAGENAME, page.name);
        if (!page.background.empty())
            w.string(C_BACKGROUND, page.background);
        if (!page.condition.empty())
            w.string(C_CONDITION, page.condition);
        // Laid-out objects are never stored. They must be left out of the count too, since the
        // reader expects exactly that many objects.
        int stored = 0;
        for (const TemplateObject* o : page.objects)
            stored += o->kind != TOBJ_LAIDOUT;
        w.item(C_OBJECTS, stored);
        for (const TemplateObject* o : page.objects)
            if (o->kind != TOBJ_LAIDOUT)
                writeObject(w, *o);
    }
    w.code(C_END);
    setCurrentPage(tmpl, current);
    // The string is a member of `w`, not a local variable, so without the move the return would
    // copy the whole stream.
    return std::move(w.bytes);
}

// Returns 0, or -1 after a message. A write that stores fewer bytes than given, as on a full disk,
// counts as a failure.
int writePrintTemplate(PrintTemplate* tmpl, HANDLE file)
{
    std::string bytes = printTemplateBytes(tmpl);
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, nullptr) || written != bytes.size()) {
        showMessage("Error writing print template %s", tmpl->title);
        return -1;
    }
    return 0;
}

// Saves under the template's path or a name asked for, and returns 1 when saved, 0 when cancelled
// or failed. The template's path, title and flags change for good after the file is in place, so a
// failed save leaves it modified under its old name.
int savePrintTemplate(HWND owner, PrintTemplate* tmpl, bool askName)
{
    // The dialog edits this copy, which keeps tmpl->path intact if the user cancels.
    char target[MAX_PATH];
    copyBounded(target, tmpl->path, sizeof target);
    if (askName || (tmpl->flags & TEMPLATE_UNTITLED) || !*target) {
        OPENFILENAMEA ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = owner;
        ofn.lpstrFilter = "Print Template\0*.prt\0";
        ofn.lpstrFile = target;
        ofn.nMaxFile = sizeof target;
        ofn.lpstrTitle = "Save Print Template";
        ofn.lpstrDefExt = "prt";
        ofn.lpstrInitialDir = sourceDirectory.c_str();
        ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
        DWORD error = 0;
        if (!showSaveFileDialog(&ofn, &error)) {
            // An error of 0 is a plain cancel and passes without a message.
            if (error)
                showMessage("Can't get save file name (error %ld)", (long)error);
            return 0;
        }
    }
    std::string title = fileTitle(target);
    char drive[_MAX_DRIVE] = "", dir[_MAX_DIR] = "", name[_MAX_FNAME] = "", ext[_MAX_EXT] = "";
    _splitpath(target, drive, dir, name, ext);
    std::string folder = std::string(drive) + dir;
    char temp[MAX_PATH] = "";
    HANDLE file = INVALID_HANDLE_VALUE;
    // The temporary file is made in the target's own folder, so putting it in place does not have
    // to cross drives. With 0 as its number the call creates the file itself, which is why it is
    // deleted below if it cannot be opened.
    if (GetTempFileNameA(folder.empty() ? "." : folder.c_str(), "zq", 0, temp))
        file = CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        if (*temp)
            DeleteFileA(temp);
        showMessageId(MB_OK | MB_ICONEXCLAMATION, IDS_CANT_CREATE_CHARSHEET, title.c_str());
        return 0;
    }
    showBusyCursor(1);
    // writePrintTemplate names the template by its title in its error message, so the new title is
    // lent to it for the call. The old one returns afterwards because replacing the file can still
    // fail.
    char oldTitle[260];
    copyBounded(oldTitle, tmpl->title, sizeof oldTitle);
    copyBounded(tmpl->title, title.c_str(), sizeof tmpl->title);
    int written = writePrintTemplate(tmpl, file);
    // The file was opened without sharing, so it has to be closed before it can be replaced or
    // deleted.
    CloseHandle(file);
    showBusyCursor(0);
    copyBounded(tmpl->title, oldTitle, sizeof tmpl->title);
    if (written < 0) {
        DeleteFileA(temp);
        return 0;
    }
    // The old file stays until the new one has taken its place.
    if (!replaceFileWithBackup(temp, target, drive, dir, name)) {
        DeleteFileA(temp);
        return 0;
    }
    copyBounded(tmpl->path, target, sizeof tmpl->path);
    copyBounded(tmpl->title, title.c_str(), sizeof tmpl->title);
    tmpl->flags &= ~(TEMPLATE_MODIFIED | TEMPLATE_UNTITLED);
    return 1;
}

// Opens, reads and closes a template file. Returns a template the caller owns, or null after a
// message.
PrintTemplate* loadPrintTemplateFile(const char* path)
{
    std::string title = fileTitle(path);
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        showMessage("Can't open print template %s", path);
        return nullptr;
    }
    PrintTemplate* tmpl = readPrintTemplate(file, title.c_str());
    CloseHandle(file);
    if (tmpl) {
        // The stream does not store title or path; they come from the file's name. With the two
        // flags cleared, a later save goes to this path without asking.
        copyBounded(tmpl->title, title.c_str(), sizeof tmpl->title);
        copyBounded(tmpl->path, path, sizeof tmpl->path);
        tmpl->flags &= ~(TEMPLATE_MODIFIED | TEMPLATE_UNTITLED);
    }
    return tmpl;
}
