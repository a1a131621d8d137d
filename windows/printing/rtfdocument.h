// Rich text in memory: the plain text of a document, the character formats that hold over
// stretches of it (character runs), its paragraph formats (paragraph runs) and its font
// table. A document is read from RTF (a sheet's details text, filter output that declares
// the "Rich Text Format" clipboard format) or from filter output whose lines may be
// formatting commands, and is then taken as plain text or written as RTF or as an HTML
// fragment. Each user makes its own document, reads into it once, takes or writes what it
// needs and destroys it.
//
// Lengths are twips; font sizes are half points. Texts are 8-bit (Windows-1252).
#pragma once
#include <windows.h>

#include <cstdio>   // before the class below names its members getc and ungetc
#include <string>
#include <vector>

#include "model/textproperties.h"
#include "windows/printing/bytebuffer.h"

// The byte input of the reader.
class RtfInput {
public:
    // The next byte as 1 to 255, or -1 at the end.
    virtual int getc() = 0;
    // Pushes the byte back so that getc gives it again; -1 (the end marker) does nothing.
    // The byte, or -1 when nothing can be pushed back.
    virtual int ungetc(int byte) = 0;
    virtual ~RtfInput() = default;
};

// The text of a global memory block, locked while the input lives. The text ends at its
// first zero byte or at the end of the block, whichever comes first; a null handle gives
// an empty input.
class GlobalMemoryInput : public RtfInput {
public:
    explicit GlobalMemoryInput(HGLOBAL memory);
    ~GlobalMemoryInput() override;
    GlobalMemoryInput(const GlobalMemoryInput&) = delete;
    GlobalMemoryInput& operator=(const GlobalMemoryInput&) = delete;

    int getc() override;
    // Steps back one byte and stores the pushed byte there (the block is written); -1 at
    // the start of the block.
    int ungetc(int byte) override;

private:
    HGLOBAL memory_;
    unsigned char* data_;   // null: no data
    SIZE_T size_;           // bytes of the block
    SIZE_T position_ = 0;
};

struct CharFormat {
    unsigned char bold;
    unsigned char underline;
    unsigned char italic;
    int font;   // number in the font table
    int size;   // half points
    bool operator==(const CharFormat&) const = default;
};

// A tab stop of a ParaFormat: the position in the low 24 bits, the kind in bits 24 to 27.
constexpr int kTabPositionMask = 0xFFFFFF;
constexpr int kTabKindShift = 24;
// Set in the position field of a stop given as a negative position.
constexpr int kTabNegativeBit = 0x800000;
enum : int {
    PARA_TAB_LEFT = 0,
    PARA_TAB_CENTRED = 1,
    PARA_TAB_RIGHT = 2,
    PARA_TAB_DECIMAL = 3,
};
constexpr int kMaxParaTabs = 32;

struct ParaFormat {
    int leftIndent;
    int rightIndent;
    int firstIndent;     // relative to the left indent
    int justification;   // 0 left, 1 right, 2 centred, 3 justified
    int spaceAfter;
    int spaceBefore;
    int keep;       // flag: keep with the next paragraph
    int tabCount;   // 0 to kMaxParaTabs
    int tabs[kMaxParaTabs];
    bool operator==(const ParaFormat&) const = default;
};

// Read and kept with the groups; nothing uses it.
struct SectionFormat {
    int columns;
    unsigned char breakKind;
    int pageNumberX, pageNumberY;
    unsigned char pageNumberFormat;
};

// Of these only the default font is used (by the writers).
struct DocFormat {
    int defaultFont;
    int paperWidth, paperHeight;
    int leftMargin, topMargin, rightMargin, bottomMargin;
    int firstPageNumber;
    unsigned char facingPages;
    unsigned char landscape;
};

// A character run covers the text from its start to the next run's start (the last one to
// the end of the text); a paragraph run likewise.
struct CharRun {
    int start;
    CharFormat format;
};
struct ParaRun {
    int start;
    ParaFormat format;
};
struct FontEntry {
    std::string name;
    int number;
};

// What readRtf gives.
enum : int {
    RTF_OK = 0,
    RTF_UNMATCHED_CLOSE = 1,   // "}" without an open group
    RTF_NO_STATE_MEMORY = 2,   // no memory for a group's saved state
    RTF_OPEN_AT_END = 3,       // the input ended inside a group
    RTF_BAD_HEX = 4,           // a hex escape with a byte that is not a hex digit
    RTF_BAD_TABLE = 5,         // a control-word table row of no known kind
    RTF_BAD_INPUT_STATE = 6,   // an input state of no known kind
    RTF_END_IN_WORD = 7,       // the input ended after "\" or after a parameter's "-"
    RTF_NO_TEXT_MEMORY = 8,    // no memory for the text
};

class RtfDocument {
public:
    RtfDocument();
    ~RtfDocument();
    RtfDocument(const RtfDocument&) = delete;
    RtfDocument& operator=(const RtfDocument&) = delete;

    // Reads RTF to the end of the input; RTF_OK or the first error, after which what was
    // read so far stays (callers drop the conversion). Control words of more than 31
    // letters and parameters of more than 19 digits are read whole: the extra letters
    // make the word an unknown one, the extra digits are dropped, and a parameter beyond
    // the 32-bit range is held at its limit. \bin with a count of 0 or less has no data.
    int readRtf(RtfInput& input);
    // Reads filter output: lines ended by a carriage return (and a line feed after it)
    // that begin with a formatting command change the current formats, the others are
    // text. Starts from the filter's text style. Returns 0; a tab count without tab
    // stops in `props` shows "Error: tabs not set.".
    int readFilterText(RtfInput& input, const TextProperties& props);

    // The plain text as a malloc'ed string the caller frees, or null when memory runs
    // out; the document's text is empty afterwards.
    char* takeText();
    // The plain text, zero-terminated, owned by the document ("" when there is none).
    const char* text();

    // The document as RTF, as a malloc'ed string the caller frees. A blank separates a
    // control word from the plain character after it; escaped "\\", "{" and "}" are
    // control symbols and take none, so the text reads back unchanged.
    char* writeRtf();
    // The document as an HTML fragment (paragraphs, no html or body element), as a
    // malloc'ed string the caller frees. Font names are escaped in the face attribute.
    char* writeHtml();

    // Set by readRtf, and by readFilterText when it met a formatting command.
    bool hasFormatting() const { return hasFormatting_; }
    const std::vector<CharRun>& charRuns() const { return charRuns_; }
    const std::vector<ParaRun>& paraRuns() const { return paraRuns_; }
    const std::vector<FontEntry>& fontTable() const { return fontTable_; }
    const DocFormat& docFormat() const { return docFormat_; }
    int textLength() const { return text_.length(); }

private:
    // The state in force at an open brace, restored at the matching close.
    struct RtfState {
        CharFormat charFormat;
        ParaFormat paraFormat;
        SectionFormat sectionFormat;
        DocFormat docFormat;
        int destination;
        int inputState;
    };

    // Reader
    int handleChar(int byte);
    int readControlWord(RtfInput& input);
    int translateKeyword(const char* word, int parameter, bool hasParameter, bool known);
    int applyProperty(int index, int value);
    int applySpecialProperty(int index);
    int applySpecialKeyword(int index);
    int openGroup();
    int closeGroup();
    bool updateCharRun();
    bool closeParagraph();
    void handleFilterLine(const std::string& line);
    void appendFilterTextLine(const std::string& line);
    void applyFormatCommand(const char* line);
    void convertTabs(const TextProperties& props);
    int fontNumber(const char* face);

    // Writers
    const ParaFormat& paraFormatAt(int position);
    CharFormat defaultCharFormat() const;
    int outputEstimate() const;
    void writeRtfParaFormat(ByteBuffer& out, int position);
    void writeRtfCharChanges(ByteBuffer& out, const CharFormat& from, const CharFormat& to);
    int writeRtfText(ByteBuffer& out, int start, int end);
    void writeRtfEscaped(ByteBuffer& out, const std::string& name);
    void openHtmlParagraph(ByteBuffer& out, int position);
    void closeHtmlParagraph(ByteBuffer& out, int position);
    bool writeHtmlCharChanges(ByteBuffer& out, const CharFormat& from, const CharFormat& to);
    int writeHtmlText(ByteBuffer& out, int start, int end);

    bool hasFormatting_ = false;
    int groupDepth_ = 0;
    bool skipUnknownDestination_ = false;   // after "\*"
    int binaryCount_ = 0;                   // bytes of \bin data still to come
    int lastParameter_ = 0;                 // of the last control word that had one
    int destination_ = 0;                   // DEST_...
    int inputState_ = 0;                    // INPUT_...
    int hexDigits_ = 0;                     // digits of a hex escape read so far
    int heldHexDigit_ = 0;
    CharFormat charFormat_{};
    ParaFormat paraFormat_{};
    SectionFormat sectionFormat_{};
    DocFormat docFormat_{};
    int paragraphStart_ = 0;
    // Saved at each open group, the innermost last. One block for them all: a hostile
    // text may open groups by the hundred thousand.
    std::vector<RtfState> states_;
    ByteBuffer text_;
    std::vector<CharRun> charRuns_;
    CharFormat lastCharFormat_;   // as last recorded; every byte 0xFF at first
    ParaFormat lastParaFormat_;   // likewise; the RTF writer's last written one
    std::vector<ParaRun> paraRuns_;
    ByteBuffer fontName_;
    std::vector<FontEntry> fontTable_;
    int paraCache_ = 0;              // index of the paragraph run found last
    bool paragraphOpen_ = false;     // HTML: a <p> awaits its </p>
    bool delimiterNeeded_ = false;   // RTF: a control word was written last
};
