// Binary names files built byte by byte for the tests, with every field of the header
// open to be spoiled.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct BinaryNamesFile {
    std::string magic = "NMKB";
    int16_t version = 5;
    std::vector<std::string> records;   // record 1 on; each written into 32 bytes as it is
    int16_t primaryCount = 0;
    std::string nameBlock;   // entries: name\0 attribute bytes \0 note\0, ended by \0
    std::string notes;
    // Header fields that, when set (not -1), replace the computed ones.
    int32_t recordCount = -1;
    int32_t recordOffset = -1;
    int32_t namesSize = -1;
    int32_t namesOffset = -1;
    int32_t notesSize = -1;
    int32_t notesOffset = -1;

    // One entry of the name block.
    static std::string entry(const std::string& name, const std::string& attributeBytes, const std::string& note)
    {
        return name + std::string(1, '\0') + attributeBytes + std::string(1, '\0') + note + std::string(1, '\0');
    }

    std::string bytes() const
    {
        std::string recordBytes(32, '\0');
        for (const std::string& record : records) {
            std::string r = record.substr(0, 32);
            r.resize(32, '\0');
            recordBytes += r;
        }
        std::string out;
        auto put16 = [&](int v) {
            out += (char)(v & 0xFF);
            out += (char)((v >> 8) & 0xFF);
        };
        auto put32 = [&](int32_t v) {
            for (int i = 0; i < 4; i++)
                out += (char)((uint32_t)v >> (8 * i) & 0xFF);
        };
        int32_t at = 30;
        int32_t recordsAt = at;
        int32_t namesAt = recordsAt + (int32_t)recordBytes.size();
        int32_t notesAt = namesAt + (int32_t)nameBlock.size();
        out += magic.substr(0, 4);
        put16(version);
        put16(recordCount != -1 ? recordCount : (int)records.size() + 1);
        put32(recordOffset != -1 ? recordOffset : recordsAt);
        put32(namesSize != -1 ? namesSize : (int32_t)nameBlock.size());
        put32(namesOffset != -1 ? namesOffset : namesAt);
        put32(notesSize != -1 ? notesSize : (int32_t)notes.size());
        put32(notesOffset != -1 ? notesOffset : (notes.empty() ? 0 : notesAt));
        put16(primaryCount);
        return out + recordBytes + nameBlock + notes;
    }
};
