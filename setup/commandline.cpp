/*
 * Cuts a command line into tokens, then reads the options from them. The splitter reserves element
 * 0, and the parser starts at element 1 to match, so the two must change together.
 */
#include "setup/commandline.h"

#include "setup/setuptext.h"

namespace {

bool isCommandBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}   // namespace

std::vector<std::string> splitCommandLine(const std::string& text)
{
    std::vector<std::string> tokens(1);
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && isCommandBlank(text[at]))
            at++;
        size_t start = at;
        size_t end;
        if (at < text.size() && (text[at] == '"' || text[at] == '\'')) {
            start = at + 1;
            end = text.find(text[at], start);
        } else {
            end = start;
            while (end < text.size() && !isCommandBlank(text[end]))
                end++;
        }
        if (end == std::string::npos)
            end = text.size();
        // A start equal to the text's size is valid for substr and gives an empty token, as when
        // an opening quote is the last character. An input of -i "A B"x gives an empty element,
        // -i, A B and x.
        tokens.push_back(text.substr(start, end - start));
        if (end >= text.size())
            break;
        at = end + 1;   // past the closing quote or the white space that ended the token
    }
    return tokens;
}

SetupArguments parseSetupArguments(const std::vector<std::string>& tokens)
{
    SetupArguments arguments;
    for (size_t i = 1; i < tokens.size(); i++) {
        const std::string& token = tokens[i];
        if (equalNoCase(token, "-c")) {
            arguments.runningFromCopy = true;
        } else if (equalNoCase(token, "-i") || equalNoCase(token, "-d")) {
            bool install = equalNoCase(token, "-i");
            // The next token is taken as the directory whatever it looks like, so -i -c stores
            // "-c" and does not set the copy flag. A repeated option overwrites the earlier
            // directory.
            if (i + 1 >= tokens.size()) {
                arguments.error = install ? "Missing installation directory." : "Missing program directory.";
                return arguments;
            }
            (install ? arguments.installDirectory : arguments.setupDirectory) = tokens[++i];
        }
    }
    return arguments;
}
