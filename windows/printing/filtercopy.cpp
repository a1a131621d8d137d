/*
 * Puts a sheet's filter output on the clipboard. copyThroughFilter runs the filter and passes the
 * resulting block to copyFilterOutput, which picks the formats: the one the filter names, or plain
 * text with rich text beside it when the output holds formatting. htmlClipboardData and
 * rtfToPlainText build companion blocks and leave their input block alone. Ownership decides the
 * order of steps: a block handed to putOnClipboard is no longer ours, so whatever is derived from
 * it must be made first.
 */
#include "windows/printing/filtercopy.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/keyedfile.h"
#include "model/sheet.h"
#include "services/messages.h"
#include "windows/printing/filtercharsheet.h"
#include "windows/printing/filterfile.h"
#include "windows/printing/rtfdocument.h"

namespace {

// The offsets are padded to six digits, which makes the header 89 bytes long as long as no offset
// needs a seventh.
const char kHtmlHeader[] =
    "Version:0.9\r\nStartHTML:%06d\r\nEndHTML:%06d\r\nStartFragment:%06d\r\nEndFragment:%06d\r\n";
const char kStartFragment[] = "<!--StartFragment-->\r\n";
const char kEndFragment[] = "<!--EndFragment-->\r\n";

// The text of a block up to its first zero byte; false when it cannot be locked.
bool readBlock(HGLOBAL block, std::string& out)
{
    const char* text = block ? static_cast<const char*>(GlobalLock(block)) : nullptr;
    if (!text)
        return false;
    // The length is bounded by the block's size, because the block need not contain a zero byte.
    out.assign(text, strnlen(text, GlobalSize(block)));
    GlobalUnlock(block);
    return true;
}

// A new movable block holding the bytes and a terminating zero; null when memory fails.
HGLOBAL newTextBlock(const char* text, size_t length)
{
    // SetClipboardData requires movable memory.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, length + 1);
    char* data = block ? static_cast<char*>(GlobalLock(block)) : nullptr;
    if (!data) {
        if (block)
            GlobalFree(block);
        return nullptr;
    }
    memcpy(data, text, length);
    data[length] = 0;
    GlobalUnlock(block);
    return block;
}

size_t findNoCase(const std::string& text, const char* word, size_t from)
{
    size_t length = strlen(word);
    // Adding the length on the left avoids an unsigned wrap when the text is shorter than the
    // word.
    for (size_t i = from; i + length <= text.size(); i++)
        if (_strnicmp(text.c_str() + i, word, length) == 0)
            return i;
    return std::string::npos;
}

// Hands the block to the clipboard; when the clipboard refuses it, it is still ours.
void putOnClipboard(UINT format, HGLOBAL block)
{
    // A null block is skipped, so the result of a failed conversion can be passed on unchecked.
    if (block && !SetClipboardData(format, block))
        GlobalFree(block);
}

}   // namespace

int copyThroughFilter(HWND owner, Sheet* sheet, const char* path)
{
    if (!sheet)
        return 1;
    PrintFilter filter{};
    // Without a file name this removes "outputFileName", since this output goes to no file.
    setFilterFileVars(sheet->gameSystem, nullptr);
    char directory[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof directory, directory);
    HGLOBAL output = filterCharsheet(owner, sheet, &filter, 0, path);
    SetCurrentDirectoryA(directory);
    closeTextSectionFiles();
    int result = output ? copyFilterOutput(owner, &filter, output) : 1;
    // Has to follow copyFilterOutput, which still reads these properties. A zero-filled filter
    // makes this step valid when no filter was chosen.
    freeTextProperties(&filter.pageSetup.text);
    return result;
}

int copyFilterOutput(HWND owner, PrintFilter* filter, HGLOBAL output)
{
    if (!OpenClipboard(owner)) {
        GlobalFree(output);
        showMessage("Can't open clipboard");
        return 0;
    }
    EmptyClipboard();
    const char* name = filter->clipboardFormat;
    if (*name) {
        UINT format = RegisterClipboardFormatA(name);
        if (strcmp(name, "HTML Format") == 0) {
            // Converted before the output is handed over, because the block may not be touched
            // afterwards. If the conversion fails, the plain text is still copied. The rich text
            // branch keeps the same order.
            HGLOBAL html = htmlClipboardData(output);
            putOnClipboard(CF_TEXT, output);
            putOnClipboard(format, html);
        } else if (_stricmp(name, "Rich Text Format") == 0) {
            HGLOBAL plain = rtfToPlainText(output);
            putOnClipboard(format, output);
            putOnClipboard(CF_TEXT, plain);
        } else {
            putOnClipboard(format, output);
        }
        CloseClipboard();
        return 1;
    }

    RtfDocument document;
    {
        // The inner scope ends the input before the block it reads is given away or freed.
        GlobalMemoryInput input(output);
        document.readFilterText(input, filter->pageSetup.text);
    }
    if (!document.hasFormatting()) {
        putOnClipboard(CF_TEXT, output);
        CloseClipboard();
        return 1;
    }
    GlobalFree(output);
    const char* text = document.text();
    HGLOBAL plain = newTextBlock(text, strlen(text));
    if (!plain) {
        CloseClipboard();
        return 1;
    }
    putOnClipboard(CF_TEXT, plain);
    // The plain text is already on the clipboard, so without rich text the copy still succeeds.
    if (char* rtf = document.writeRtf()) {
        putOnClipboard(RegisterClipboardFormatA("Rich Text Format"), newTextBlock(rtf, strlen(rtf)));
        free(rtf);
    }
    CloseClipboard();
    return 1;
}

HGLOBAL htmlClipboardData(HGLOBAL html)
{
    std::string source;
    if (!readBlock(html, source)) {
        showMessage("Memory error creating HTML clipboard format.");
        return nullptr;
    }
    // The clipboard's HTML is UTF-8; the filter wrote Windows-1252, whose 0x80-0x9F are
    // letters and signs (the euro, quotes, dashes) and not the Latin-1 controls.
    std::string text;
    // The first call asks for the length alone. It is skipped for an empty source, since a length
    // of 0 is an error to MultiByteToWideChar.
    int wide = source.empty() ? 0 : MultiByteToWideChar(1252, 0, source.data(), (int)source.size(), nullptr, 0);
    if (wide > 0) {
        std::wstring chars((size_t)wide, L'\0');
        MultiByteToWideChar(1252, 0, source.data(), (int)source.size(), &chars[0], wide);
        int bytes = WideCharToMultiByte(CP_UTF8, 0, chars.data(), wide, nullptr, 0, nullptr, nullptr);
        text.resize((size_t)std::max(bytes, 0));
        if (bytes > 0)
            WideCharToMultiByte(CP_UTF8, 0, chars.data(), wide, &text[0], bytes, nullptr, nullptr);
    }
    // The search runs on the converted text because the header counts UTF-8 bytes: a euro sign is
    // one byte in the source and three here. Each step passes npos on, so one test below covers a
    // missing tag.
    size_t body = findNoCase(text, "<body", 0);
    size_t open = body == std::string::npos ? body : text.find('>', body);
    size_t start = open == std::string::npos ? open : open + 1;
    while (start != std::string::npos && start < text.size() && isspace((unsigned char)text[start]))
        start++;
    size_t close = start == std::string::npos ? start : findNoCase(text, "</body>", start);
    if (close == std::string::npos) {
        showMessage("HTML is not properly formatted. <body> or </body> missing.");
        return nullptr;
    }
    // The character before </body> (its line break) belongs to the rest, not the fragment.
    size_t end = close > start ? close - 1 : start;

    // Offsets of more than six digits lengthen the header they are counted from, so
    // the header is made again until its length holds still.
    char header[160];
    int headerLength = snprintf(header, sizeof header, kHtmlHeader, 0, 0, 0, 0);
    for (;;) {
        // For "<body>Hi\n</body>" start is 6 and end is 8. With the 89-byte header the fragment
        // runs from 89 + 6 + 22 = 117 to 119, and the HTML ends at 119 + 20 + 8 = 147, the length
        // of the whole result.
        int startFragment = headerLength + (int)start + (int)strlen(kStartFragment);
        int endFragment = startFragment + (int)(end - start);
        int endHtml = endFragment + (int)strlen(kEndFragment) + (int)(text.size() - end);
        int length = snprintf(header, sizeof header, kHtmlHeader, headerLength, endHtml, startFragment, endFragment);
        if (length == headerLength)
            break;
        headerLength = length;
    }

    std::string result = header;
    result.append(text, 0, start);
    result += kStartFragment;
    result.append(text, start, end - start);
    result += kEndFragment;
    result.append(text, end, std::string::npos);
    HGLOBAL block = newTextBlock(result.data(), result.size());
    if (!block)
        showMessage("Memory error creating HTML clipboard format.");
    return block;
}

HGLOBAL rtfToPlainText(HGLOBAL rtf)
{
    RtfDocument document;
    GlobalMemoryInput input(rtf);
    if (document.readRtf(input) != RTF_OK)
        return nullptr;
    const char* text = document.text();
    size_t length = strlen(text);
    return length ? newTextBlock(text, length) : nullptr;
}
