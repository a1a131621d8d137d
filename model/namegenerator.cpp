// The drawing side of the name generator.
#include "model/namegenerator.h"

#include <windows.h>

#include "model/namedatabase.h"
#include "model/nameerror.h"
#include "model/namefilereader.h"
#include "services/messages.h"
#include "services/stackguard.h"

namespace {

constexpr int kDrawAttempts = 7;   // draws of one name to avoid one drawn before

}   // namespace

NameGenerator::~NameGenerator() = default;

// Null stands both for an unknown name and for a known rule whose value was reset.
NameValue* NameGenerator::findRule(const std::string& name) const
{
    auto rule = rules_.find(name);
    return rule == rules_.end() ? nullptr : rule->second.get();
}

NameGenerator::RuleDepth::RuleDepth(NameGenerator& generator, const std::string& rule) : generator_(generator)
{
    if (++generator_.ruleDepth_ > kMaxRuleDepth || stackSpaceLow()) {
        // The destructor does not run for an object whose constructor throws, so the count is
        // taken back here. The 100th nested reference passes and the 101st throws, or an earlier
        // one when the stack runs low.
        generator_.ruleDepth_--;
        throw NameRuleError("Random name rule " + rule + " refers to rules more than " + std::to_string(kMaxRuleDepth) +
                            " deep.");
    }
}

// The step count is kept across the whole draw, while the length test sees just the text passed
// in; 1000 characters pass, 1001 throw.
void NameGenerator::countStep(const std::string& text)
{
    if (++drawSteps_ > kMaxDrawSteps)
        throw NameRuleError("Random name rule " + drawingRule_ + " takes too long to draw a name.");
    if (text.size() > kMaxNameLength)
        throw NameRuleError("Random name rule " + drawingRule_ + " draws names longer than " +
                            std::to_string(kMaxNameLength) + " characters.");
}

// One search is cached, keyed by the element's address. The returned list is refilled when another
// star element asks, so a caller must not rely on it across such a draw.
const std::vector<NameEntry*>& NameGenerator::starResults(const NameStarValue& star)
{
    if (searchOwner_ != &star) {
        database_.search(star.first, star.second, searchResults_);
        searchOwner_ = &star;
    }
    return searchResults_;
}

std::string NameGenerator::generateName(const std::string& rule)
{
    NameValue* value = findRule(rule);
    if (!value)
        return std::string();
    // The bounds hold for one draw, so the counters start afresh here; a repeated attempt gets its
    // full allowance.
    drawingRule_ = rule;
    drawSteps_ = 0;
    ruleDepth_ = 0;
    std::string text = value->Select(*this);
    countStep(text);
    return text;
}

bool NameGenerator::generateNames(const std::string& rule, int count, bool capital, std::vector<std::string>& names)
{
    try {
        if (!findRule(rule))
            throw NameRuleError("Rule " + rule + " cannot be found in the random name file.");
        for (int i = 0; i < count; i++) {
            std::string text;
            // The seventh draw is kept even when it repeats an earlier name, so a rule with few
            // results still yields the full count.
            for (int attempt = 0; attempt < kDrawAttempts; attempt++) {
                text = generateName(rule);
                if (!generated_.count(text))
                    break;
            }
            // Remembered before the capital is applied, because the test above compares the text
            // as drawn.
            generated_.insert(text);
            if (capital && !text.empty())
                CharUpperBuffA(&text[0], 1);
            names.push_back(text);
        }
    } catch (const NameRuleError& error) {
        reportError(error.what());
        return false;
    }
    return true;
}

void NameGenerator::ruleNames(std::vector<std::string>& names)
{
    NameValue* value = findRule("Rule Names");
    if (!value)
        return;
    try {
        value->Enumerate(names);
    } catch (const NameRuleError& error) {
        reportError(error.what());
    }
}

void NameGenerator::dumpRules(FILE* out) const
{
    for (const std::string& name : order_) {
        NameValue* value = findRule(name);
        if (!value) {
            fprintf(out, "Undefined definition: %s\n", name.c_str());
            continue;
        }
        fprintf(out, "<%s> = ", name.c_str());
        try {
            // An error is written in place of the rest of the value, and the dump goes on with the
            // next rule.
            value->Print(out);
        } catch (const NameRuleError& error) {
            fputs(error.what(), out);
        }
        fputs(";\n", out);
    }
}

void NameGenerator::clear()
{
    reader_ = nullptr;
    hasPending_ = false;
    rules_.clear();
    order_.clear();
    loadedFiles_.clear();
    searchResults_.clear();
    // The owner points into the rules just deleted; a new star element at the same address would
    // otherwise be taken for it.
    searchOwner_ = nullptr;
}

void NameGenerator::reportError(const std::string& message) const
{
    // The reader is set just while loadRuleFile runs, so errors of drawing show no position.
    if (reader_) {
        const char* path = reader_->fileName().c_str();
        showMessageBox(GetActiveWindow(), "Name Generation Error", 0, "%s\n\nError occurred on line %d of %s.",
                       message.c_str(), reader_->lineNumber(), path);
        return;
    }
    showMessageBox(GetActiveWindow(), "Name Generation Error", 0, "%s", message.c_str());
}
