#include "services/profilefile.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

namespace {

std::string folded(std::string text)
{
    if (!text.empty())
        CharLowerBuffA(text.data(), (DWORD)text.size());
    return text;
}

std::string trimmed(const std::string& text, size_t from, size_t to)
{
    while (from < to && (text[from] == ' ' || text[from] == '\t'))
        from++;
    while (to > from && (text[to - 1] == ' ' || text[to - 1] == '\t'))
        to--;
    return text.substr(from, to - from);
}

}   // namespace

bool ProfileFile::read(const char* path)
{
    names_.clear();
    sections_.clear();
    bySection_.clear();
    longestName_ = 0;
    FILE* file = path ? fopen(path, "rb") : nullptr;
    if (!file)
        return false;
    std::string text;
    char block[65536];
    size_t got;
    while ((got = fread(block, 1, sizeof block, file)) > 0)
        text.append(block, got);
    fclose(file);
    size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    const size_t none = std::string::npos;
    size_t current = none;   // the section keys go to; those before any section, or in a
                             // repeated one, go nowhere
    while (at < text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = trimmed(text, at, end);
        at = end + 1;
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            size_t close = line.rfind(']');
            if (close == std::string::npos || close == 0)
                continue;
            std::string name = trimmed(line, 1, close);
            names_.push_back(name);
            longestName_ = std::max(longestName_, name.size());
            sections_.emplace_back();
            std::string key = folded(name);
            auto first = bySection_.find(key);
            if (first == bySection_.end()) {
                bySection_.emplace(key, sections_.size() - 1);
                current = sections_.size() - 1;
            } else {
                // A second section of a name adds nothing the first does not answer.
                current = none;
            }
            continue;
        }
        if (current == none)
            continue;
        size_t equals = line.find('=');
        std::string key = folded(trimmed(line, 0, equals == std::string::npos ? line.size() : equals));
        std::string value = equals == std::string::npos ? std::string() : trimmed(line, equals + 1, line.size());
        if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
            value = value.substr(1, value.size() - 2);
        sections_[current].values.emplace(std::move(key), std::move(value));
    }
    return true;
}

std::string ProfileFile::value(const std::string& section, const std::string& key, size_t limit) const
{
    auto s = bySection_.find(folded(section));
    if (s == bySection_.end())
        return "";
    const Section& found = sections_[s->second];
    auto v = found.values.find(folded(key));
    if (v == found.values.end())
        return "";
    return v->second.size() > limit ? v->second.substr(0, limit) : v->second;
}
