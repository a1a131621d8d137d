// The random name generator: rules read from rule files (text names files, which may
// also hold name-list sections for the name database) and names drawn from them.
//
// Rule files: '#' comments, "$$include file;", and definitions
//     <rule> = expression ;    or    <rule> += expression ;
// where an expression is sequences separated by '|', a sequence is elements, and an
// element is [^] primary followed by [weight] and {lowest[,highest]} suffixes; a primary
// is <rule>, a word or quoted string, ( expression ), or * a, b [: c, d].
//
// Errors are shown under the title "Name Generation Error"; while a file is read with
// the line and file where they were found.
#pragma once
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/filepathlist.h"
#include "model/namevalue.h"

class NameDatabase;
class NameFileReader;
struct NameEntry;

// One token of a rule file.
struct NameToken {
    enum Kind {
        RuleName,    // <...>: the text between the brackets
        Word,        // a word or quoted string
        Number,      // digits and '.'
        Directive,   // '@' and letters and digits
        Bar,
        Open,
        Close,
        Semicolon,
        Equals,
        PlusEquals,
        OpenBracket,
        CloseBracket,
        OpenBrace,
        CloseBrace,
        Comma,
        Star,
        Colon,
        Caret,
        End,
        Other,
    };
    Kind kind = End;
    std::string text;
};

class NameGenerator {
public:
    // Bounds of one drawing, so that a rule that refers to itself or repeats without
    // measure ends with an error naming the rule.
    static constexpr int kMaxRuleDepth = 100;        // nested rule references
    static constexpr int kMaxRepeat = 1000;          // a {lowest,highest} count
    static constexpr size_t kMaxNameLength = 1000;   // characters of a drawn text
    static constexpr long kMaxDrawSteps = 1000000;   // element draws for one name

    explicit NameGenerator(NameDatabase& database) : database_(database) {}
    ~NameGenerator();
    NameGenerator(const NameGenerator&) = delete;
    NameGenerator& operator=(const NameGenerator&) = delete;

    // Reading (a path already read counts as success without reading).
    bool loadRuleFile(const std::string& path);

    // Drawing.
    // The rule's value; null when there is no such rule (or its definition failed).
    NameValue* findRule(const std::string& name) const;
    // Appends `count` names drawn from the rule, each drawn up to 7 times to avoid a
    // name drawn before; false after an error, which is reported (the names drawn
    // before it stay).
    bool generateNames(const std::string& rule, int count, bool capital, std::vector<std::string>& names);
    // Appends the names listed by the rule "Rule Names" (nothing without it).
    void ruleNames(std::vector<std::string>& names);
    // One text of the rule; empty when there is no such rule. Throws NameRuleError.
    std::string generateName(const std::string& rule);
    // Every rule in the order of first definition, as "<%s> = ...;\n".
    void dumpRules(FILE* out = stdout) const;
    // Empties the rules, the loaded rule files and the star search results; the names
    // drawn so far stay remembered.
    void clear();
    // Shows the message, with the line and file while one is being read.
    void reportError(const std::string& message) const;

    // For the elements.
    // The database names of the star element, searched anew unless the last search was
    // this element's.
    const std::vector<NameEntry*>& starResults(const NameStarValue& star);
    // Counts one element draw and checks the text being built; throws past the bounds.
    void countStep(const std::string& text);
    // A rule reference being drawn, for the depth bound.
    class RuleDepth {
    public:
        RuleDepth(NameGenerator& generator, const std::string& rule);
        ~RuleDepth() { generator_.ruleDepth_--; }
        RuleDepth(const RuleDepth&) = delete;
        RuleDepth& operator=(const RuleDepth&) = delete;

    private:
        NameGenerator& generator_;
    };

    NameDatabase& database() { return database_; }
    const std::vector<std::string>& ruleOrder() const { return order_; }

    // The parser, exposed for its tests.
    NameToken nextToken();
    void pushBackToken(const NameToken& token);

private:
    void parseRules();
    std::unique_ptr<NameValue> parseExpression();
    std::unique_ptr<NameValue> parseChoice(std::unique_ptr<NameValue> first);
    std::unique_ptr<NameValue> parseSequence(std::unique_ptr<NameValue> first);
    // Null when the token begins no element.
    std::unique_ptr<NameValue> parseElement(NameToken token);
    // parseElement of the token, which must begin an element.
    std::unique_ptr<NameValue> requireElement(const NameToken& token, const char* after);
    void parseSuffixes(NameValue& value);
    [[noreturn]] void ruleRequired();
    void defineRule(const std::string& name, std::unique_ptr<NameValue> value, bool adding);

    NameDatabase& database_;
    std::unordered_map<std::string, std::unique_ptr<NameValue>> rules_;   // null: a failed definition
    std::vector<std::string> order_;                                      // of first definition
    NameToken pending_;
    bool hasPending_ = false;
    NameFileReader* reader_ = nullptr;   // while a file is read
    FilePathList loadedFiles_;
    std::string definingRule_;   // the rule being read, for messages
    int parseDepth_ = 0;         // parentheses open

    std::vector<NameEntry*> searchResults_;
    const NameStarValue* searchOwner_ = nullptr;
    std::unordered_set<std::string> generated_;   // every name drawn, for avoiding repeats
    std::string drawingRule_;                     // the rule being drawn, for messages
    int ruleDepth_ = 0;
    long drawSteps_ = 0;
};

// A rule-name token's value or a word's; any other kind throws "Undefined token type in
// MakeValue".
std::unique_ptr<NameValue> MakeValue(const NameToken& token);
