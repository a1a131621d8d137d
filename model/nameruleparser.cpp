// The reading side of the name generator: tokens and grammar of rule files.
#include <windows.h>

#include <cerrno>
#include <cstdlib>

#include "model/namedatabase.h"
#include "model/nameerror.h"
#include "model/namefilereader.h"
#include "model/namegenerator.h"
#include "services/stackguard.h"
#include "services/strutil.h"

namespace {

constexpr int kMaxParentheses = 64;   // nested '(' within one definition

bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
// The test for c > 0 keeps the end mark -1 from being cast to a character and taken for a letter.
bool isLetter(int c) { return c > 0 && IsCharAlphaA((char)c); }
bool isLetterOrDigit(int c) { return c > 0 && IsCharAlphaNumericA((char)c); }
bool isDigit(int c) { return c >= '0' && c <= '9'; }

}   // namespace

// Makes the two primaries that consist of a single token; parseElement builds groups and star
// elements itself.
std::unique_ptr<NameValue> MakeValue(const NameToken& token)
{
    if (token.kind == NameToken::RuleName)
        return std::make_unique<NameRuleRef>(token.text);
    if (token.kind == NameToken::Word)
        return std::make_unique<NameLiteral>(token.text);
    throw NameRuleError("Undefined token type in MakeValue");
}

// Lends a local reader to the parser through reader_, which must be null again before the reader
// goes out of scope. The path is recorded after parseRules returns, so a file stopped by a thrown
// error can be loaded again. Rules defined before the error stay.
bool NameGenerator::loadRuleFile(const std::string& path)
{
    if (loadedFiles_.contains(path))
        return true;
    NameFileReader reader(database_);
    reader_ = &reader;
    hasPending_ = false;
    // New names may join the database: the next star draw searches again.
    searchOwner_ = nullptr;
    bool ok = true;
    try {
        if (!reader.open(path))
            throw NameRuleError("Unable to open random name file " + quotedExcerpt(path) + ".");
        parseRules();
        loadedFiles_.add(path);
    } catch (const NameRuleError& error) {
        // Must come before reader_ is cleared below, since the message takes its line and file
        // from the reader.
        reportError(error.what());
        ok = false;
    }
    reader_ = nullptr;
    hasPending_ = false;
    definingRule_.clear();
    // An error thrown inside parentheses skips the decrements in parseElement, so the depth is set
    // back here for the next file.
    parseDepth_ = 0;
    return ok;
}

// There is one slot: a second token given back before the first is read again would replace it.
// The grammar needs no more than one token of lookahead.
void NameGenerator::pushBackToken(const NameToken& token)
{
    pending_ = token;
    hasPending_ = true;
}

// Returns the token given back, if there is one, else builds the next from the reader's
// characters. Comments and includes are already resolved there, so a definition may even continue
// in an included file.
NameToken NameGenerator::nextToken()
{
    if (hasPending_) {
        hasPending_ = false;
        return pending_;
    }
    NameToken token;
    int c = reader_->nextChar();
    // Line ends count as space, so a definition may run over several lines until its ';'.
    while (c != -1 && isSpace(c))
        c = reader_->nextChar();
    if (c == -1)
        return token;   // End
    if (c == '<') {
        token.kind = NameToken::RuleName;
        // The text is taken as written, spaces included: "<a b>" gives "a b". The name must close
        // on its own line.
        for (c = reader_->nextChar(); c != '>'; c = reader_->nextChar()) {
            if (c == '\n' || c == -1)
                throw NameRuleError("Missing > on definition of " + quotedExcerpt(token.text));
            token.text += (char)c;
        }
        return token;
    }
    if (c == '"' || c == '\'') {
        token.kind = NameToken::Word;
        // Only the opening kind of quote ends the string, so "d'a" in double quotes keeps its
        // apostrophe. There are no escapes, and "" gives a word with empty text.
        for (int quote = c, d = reader_->nextChar(); d != quote; d = reader_->nextChar()) {
            if (d == '\n' || d == -1)
                throw NameRuleError("Unterminated string.");
            token.text += (char)d;
        }
        return token;
    }
    // Collects characters while the test accepts them. The one that ends the run has already been
    // read and is given back, as in "ab[2]", where '[' must become the next token; pushBackChar
    // ignores the end mark.
    auto readRun = [&](NameToken::Kind kind, bool (*more)(int)) {
        token.kind = kind;
        token.text = (char)c;
        for (c = reader_->nextChar(); c != -1 && more(c); c = reader_->nextChar())
            token.text += (char)c;
        reader_->pushBackChar(c);
    };
    if (isLetter(c)) {
        readRun(NameToken::Word, isLetterOrDigit);
        return token;
    }
    if (isDigit(c) || c == '.') {
        // The form of the number is not checked here: "1.2.3" is one token, and the conversions in
        // parseSuffixes read as much of its start as they can. A sign is not part of a number.
        readRun(NameToken::Number, [](int d) { return isDigit(d) || d == '.'; });
        return token;
    }
    if (c == '@') {
        readRun(NameToken::Directive, isLetterOrDigit);
        return token;
    }
    if (c == '+') {
        if (reader_->nextChar() != '=')
            throw NameRuleError("Expected = after + for +=");
        token.kind = NameToken::PlusEquals;
        token.text = "+=";
        return token;
    }
    // The text is kept for single characters too, because parseRules puts the operator's text into
    // its error message.
    token.text = (char)c;
    switch (c) {
    case '|': token.kind = NameToken::Bar; break;
    case '(': token.kind = NameToken::Open; break;
    case ')': token.kind = NameToken::Close; break;
    case ';': token.kind = NameToken::Semicolon; break;
    case '=': token.kind = NameToken::Equals; break;
    case '[': token.kind = NameToken::OpenBracket; break;
    case ']': token.kind = NameToken::CloseBracket; break;
    case '{': token.kind = NameToken::OpenBrace; break;
    case '}': token.kind = NameToken::CloseBrace; break;
    case ',': token.kind = NameToken::Comma; break;
    case '*': token.kind = NameToken::Star; break;
    case ':': token.kind = NameToken::Colon; break;
    case '^': token.kind = NameToken::Caret; break;
    // Not an error yet: the parser refuses the token where it turns up, with a message that fits
    // the place.
    default: token.kind = NameToken::Other; break;
    }
    return token;
}

void NameGenerator::ruleRequired() { throw NameRuleError("Rule required: <name> = values ..."); }

// file -> { definition | section } end
void NameGenerator::parseRules()
{
    // A definition leaves no token pending after its ';', so each round starts on fresh input. A
    // stray ')' is given back by parseChoice and fails here as a missing rule, after the
    // definition before it was stored.
    for (;;) {
        NameToken token = nextToken();
        if (token.kind == NameToken::End)
            return;
        if (token.kind == NameToken::Directive) {
            // The directive was consumed as a token, but readSections reads characters, so its
            // text is put back in front of the input.
            reader_->pushBackText(token.text);
            // A failed section has shown its error; the rest of the file is not read.
            if (!database_.readSections(*reader_))
                return;
            continue;
        }
        if (token.kind != NameToken::RuleName)
            ruleRequired();
        NameToken op = nextToken();
        if (op.kind != NameToken::Equals && op.kind != NameToken::PlusEquals)
            ruleRequired();
        // Set before the expression is parsed, so that errors on nesting and repeat counts can
        // name the rule.
        definingRule_ = token.text;
        bool adding = op.kind == NameToken::PlusEquals;
        if (!adding) {
            // A definition that fails leaves the rule undefined, never its old value.
            auto known = rules_.find(token.text);
            // The key stays with a null value, which findRule reports as no rule. With "+=" the
            // old value is left alone, so a failed addition does not lose it.
            if (known != rules_.end())
                known->second.reset();
        }
        NameToken first = nextToken();
        std::unique_ptr<NameValue> value = parseChoice(requireElement(first, op.text.c_str()));
        defineRule(token.text, std::move(value), adding);
    }
}

// Stores a parsed value, replacing or extending what is there. "+=" on an unknown or undefined
// rule acts like "=". Otherwise the old and new values become branches of one choice: "<a> = x;"
// then "<a> += y;" gives x | y.
void NameGenerator::defineRule(const std::string& name, std::unique_ptr<NameValue> value, bool adding)
{
    auto known = rules_.find(name);
    if (known == rules_.end()) {
        // Reached just once for a name, since a failed redefinition keeps its key; the order
        // therefore holds no duplicates.
        order_.push_back(name);
        rules_.emplace(name, std::move(value));
        return;
    }
    std::unique_ptr<NameValue>& rule = known->second;
    if (!adding || !rule) {
        rule = std::move(value);
        return;
    }
    auto* existing = dynamic_cast<NameChoice*>(rule.get());
    if (!existing) {
        auto choice = std::make_unique<NameChoice>();
        // The old value must move into the new choice before the slot is overwritten, or it would
        // be deleted.
        choice->Add(std::move(rule));
        choice->Add(std::move(value));
        rule = std::move(choice);
        return;
    }
    if (auto* added = dynamic_cast<NameChoice*>(value.get())) {
        // Branches move over one by one to keep the choice flat: x | y extended by z | w has four
        // branches, not three.
        for (auto& branch : added->branches)
            existing->Add(std::move(branch));
        return;
    }
    existing->Add(std::move(value));
}

// Turns parseElement's null into an error, for places where the grammar demands an element; the
// second argument names what came before it.
std::unique_ptr<NameValue> NameGenerator::requireElement(const NameToken& token, const char* after)
{
    std::unique_ptr<NameValue> element = parseElement(token);
    if (!element)
        throw NameRuleError(std::string("Expected element after ") + after + ".");
    return element;
}

// expression -> sequence { '|' sequence }
std::unique_ptr<NameValue> NameGenerator::parseExpression() { return parseChoice(requireElement(nextToken(), "(")); }

// Takes an element that is already parsed, because the caller words the error for a missing one.
// The choice is made at the first '|', so a single alternative is returned bare. For "a | b;" the
// first round stores a, the second adds b and returns both.
std::unique_ptr<NameValue> NameGenerator::parseChoice(std::unique_ptr<NameValue> first)
{
    std::unique_ptr<NameChoice> choice;
    std::unique_ptr<NameValue> element = std::move(first);
    for (;;) {
        std::unique_ptr<NameValue> sequence = parseSequence(std::move(element));
        NameToken token = nextToken();
        if (token.kind == NameToken::Semicolon || token.kind == NameToken::Close) {
            // The ';' is consumed here, but the ')' belongs to the '(' in parseElement, which
            // checks for it.
            if (token.kind == NameToken::Close)
                pushBackToken(token);
            if (!choice)
                return sequence;
            choice->Add(std::move(sequence));
            return choice;
        }
        if (token.kind != NameToken::Bar)
            throw NameRuleError("Expecting '|' in production definition.");
        if (!choice)
            choice = std::make_unique<NameChoice>();
        choice->Add(std::move(sequence));
        // An alternative may not be empty: "a | ;" fails. The quoted empty string is a word and
        // passes.
        element = parseElement(nextToken());
        if (!element)
            throw NameRuleError("Expected element in alternation after |.");
    }
}

// sequence -> element { element }
std::unique_ptr<NameValue> NameGenerator::parseSequence(std::unique_ptr<NameValue> first)
{
    // Made when a second element turns up, so that a lone element is returned without a wrapper.
    std::unique_ptr<NameSequence> sequence;
    for (;;) {
        NameToken token = nextToken();
        if (token.kind == NameToken::Semicolon || token.kind == NameToken::Bar || token.kind == NameToken::Close) {
            // The end token is left for parseChoice, which decides whether another alternative
            // follows.
            pushBackToken(token);
            break;
        }
        std::unique_ptr<NameValue> element = parseElement(token);
        // The end of the file lands here too, so a last definition without ';' is an error. When
        // ';' is missing between two rules, the next <name> is taken as a reference and the '='
        // after it fails here.
        if (!element)
            throw NameRuleError("Expecting element in sequence.");
        if (!sequence) {
            sequence = std::make_unique<NameSequence>();
            sequence->Add(std::move(first));
        }
        sequence->Add(std::move(element));
    }
    if (!sequence)
        return first;
    return sequence;
}

// element -> [ '^' ] primary { '[' number ']' | '{' number [ ',' number ] '}' }
// primary -> rule-name | word | '(' expression ')' | '*' word { ',' word } [ ':' word { ',' word } ]
std::unique_ptr<NameValue> NameGenerator::parseElement(NameToken token)
{
    bool capital = false;
    if (token.kind == NameToken::Caret) {
        capital = true;
        // A second '^' begins no primary and ends in the error of the default case.
        token = nextToken();
    }
    std::unique_ptr<NameValue> value;
    switch (token.kind) {
    case NameToken::RuleName:
    case NameToken::Word: value = MakeValue(token); break;
    case NameToken::Open: {
        // Each '(' recurses through parseExpression, so the depth is bounded before going down: 64
        // open parentheses pass, the 65th throws, or an earlier one when the stack runs low.
        if (parseDepth_ >= kMaxParentheses || stackSpaceLow())
            throw NameRuleError("Parentheses are nested more than " + std::to_string(kMaxParentheses) +
                                " deep in the definition of " + quotedExcerpt(definingRule_) + ".");
        parseDepth_++;
        value = parseExpression();
        parseDepth_--;
        if (nextToken().kind != NameToken::Close)
            throw NameRuleError("Missing right parentheses.");
        break;
    }
    case NameToken::Star: {
        auto star = std::make_unique<NameStarValue>();
        bool secondList = false;
        for (;;) {
            NameToken word = nextToken();
            if (word.kind != NameToken::Word)
                throw NameRuleError(secondList ? "Token or string required after ':'"
                                               : "Token or string required after '*'");
            // Words before the ':' go to the first list and those after it to the second: "* a, b
            // : c" gives a and b, then c.
            if (secondList)
                star->addSecond(word.text);
            else
                star->addFirst(word.text);
            NameToken next = nextToken();
            if (next.kind == NameToken::Comma)
                continue;
            if (next.kind == NameToken::Colon && !secondList) {
                secondList = true;
                continue;
            }
            // A token other than a comma or the first ':' ends the star element. In "* a b" the b
            // is thus a separate element of the sequence, while a second ':' is refused by
            // parseSequence.
            pushBackToken(next);
            break;
        }
        value = std::move(star);
        break;
    }
    default:
        if (capital)
            throw NameRuleError("Expected element after ^.");
        // Null lets each caller give its own message; the token is consumed, not given back.
        return nullptr;
    }
    value->capital = capital;
    parseSuffixes(*value);
    return value;
}

// Reads suffixes in either order until another token comes. A later suffix of the same kind
// overwrites the earlier one: after "a[2][3]" the weight is 3.
void NameGenerator::parseSuffixes(NameValue& value)
{
    auto repeat = [&](const NameToken& number) {
        // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
        // refuse a good number.
        errno = 0;
        // Conversion stops at a '.', so "2.5" counts as 2. 1000 is accepted and 1001 refused.
        long count = strtol(number.text.c_str(), nullptr, 10);
        if (errno == ERANGE || count > kMaxRepeat)
            throw NameRuleError("Repeat count " + quotedExcerpt(number.text) + " is above " +
                                std::to_string(kMaxRepeat) + " in the definition of " + quotedExcerpt(definingRule_) +
                                ".");
        return (int)count;
    };
    for (;;) {
        NameToken token = nextToken();
        if (token.kind == NameToken::OpenBracket) {
            NameToken number = nextToken();
            if (number.kind != NameToken::Number)
                throw NameRuleError("Expected number after [");
            if (nextToken().kind != NameToken::CloseBracket)
                throw NameRuleError("Missing ] after frequency specification.");
            value.weight = atof(number.text.c_str());
        } else if (token.kind == NameToken::OpenBrace) {
            NameToken number = nextToken();
            if (number.kind != NameToken::Number)
                throw NameRuleError("Expected number after {");
            int lowest = repeat(number);
            NameToken next = nextToken();
            if (next.kind == NameToken::Comma) {
                NameToken second = nextToken();
                if (second.kind != NameToken::Number)
                    throw NameRuleError("Expected two numbers in {x,y}");
                value.highest = repeat(second);
                next = nextToken();
            } else
                value.highest = lowest;   // {n} draws exactly n
            if (next.kind != NameToken::CloseBrace)
                throw NameRuleError("Missing } after range specification.");
            value.lowest = lowest;
        } else {
            // The first token that opens no suffix belongs to the caller: the next element, or the
            // end of the sequence.
            pushBackToken(token);
            return;
        }
    }
}
