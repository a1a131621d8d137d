/*
 * Draws random texts from a tree of rule elements and writes such trees back in rule notation.
 * Select descends from an element into its branches, its parts or the rule it refers to, while the
 * generator passed along supplies rules and star results and counts the steps. Repeats are drawn
 * first and the capital is applied last, so it touches only the first letter of the whole repeated
 * text. An operation that an element type doesn't override throws NameRuleError.
 */
#include "model/namevalue.h"

#include <windows.h>

#include "model/namedatabase.h"
#include "model/nameerror.h"
#include "model/namegenerator.h"
#include "services/random.h"

namespace {

// Empty text answers false, so an empty literal is printed as a pair of quotes instead of
// vanishing.
bool isLetterOrDigitText(const std::string& text)
{
    for (char c : text)
        if (!IsCharAlphaNumericA(c))
            return false;
    return !text.empty();
}

// A branch or element of a choice or sequence that needs parentheses to be read back.
void printNested(FILE* out, const NameValue& value, bool sequencesToo)
{
    // A choice inside another element is wrapped, or its " | " would merge with the surroundings.
    // A sequence is wrapped only inside another sequence, since a branch of a choice may be a bare
    // sequence.
    bool nested = dynamic_cast<const NameChoice*>(&value) ||
                  (sequencesToo && dynamic_cast<const NameSequence*>(&value));
    if (nested)
        fputs("( ", out);
    value.Print(out);
    if (nested)
        fputs(" )", out);
    // The weight follows the closing parenthesis, as in "( a | b ) [2.5]"; the default of 1 is
    // left out.
    if (value.weight != 1.0)
        fprintf(out, " [%3.1f]", value.weight);
}

}   // namespace

int nameRandom() { return (int)(randomNumber() % 32768u); }

std::string NameValue::Select(NameGenerator&) { throw NameRuleError("Select not implemented."); }
void NameValue::Add(std::unique_ptr<NameValue>) { throw NameRuleError("Add not implemented for this class."); }
void NameValue::Print(FILE*) const { throw NameRuleError("Print not implemented."); }
void NameValue::Enumerate(std::vector<std::string>&) const { throw NameRuleError("Not enumerable"); }

int NameValue::repeatCount() const
{
    // With lowest 2 and highest 4 the remainder is 0 to 2, giving 2 to 4. A count of zero or less
    // makes the callers' loops draw nothing.
    if (highest - lowest > 0)
        return lowest + nameRandom() % (highest - lowest + 1);
    return lowest;
}

void NameValue::applyCapital(std::string& text) const
{
    if (capital && !text.empty())
        CharUpperBuffA(&text[0], 1);
}

std::string NameChoice::Select(NameGenerator& generator)
{
    std::string text;
    for (int pass = repeatCount(); pass > 0; pass--) {
        // Comes before the empty test, so passes over a choice without branches are counted too.
        // The text so far is handed over so that the generator can stop a drawing that grows too
        // long.
        generator.countStep(text);
        if (branches.empty())
            continue;
        double total = 0;
        for (const auto& branch : branches)
            total += branch->weight;
        // Scales the draw to the range from 0 to just below the total. With weights 1 and 3, a
        // draw of 8192 gives 1.0 and takes the first branch, 16384 gives 2.0 and takes the second.
        double x = nameRandom() * total / 32768.0;
        double running = 0;
        // The last branch stands in should rounding keep the running sum below x.
        NameValue* drawn = branches.back().get();
        for (const auto& branch : branches) {
            running += branch->weight;
            if (running >= x) {
                drawn = branch.get();
                break;
            }
        }
        text += drawn->Select(generator);
    }
    applyCapital(text);
    return text;
}

void NameChoice::Print(FILE* out) const
{
    for (size_t i = 0; i < branches.size(); i++) {
        if (i)
            fputs(" | ", out);
        printNested(out, *branches[i], false);
    }
}

void NameChoice::Enumerate(std::vector<std::string>& names) const
{
    for (const auto& branch : branches)
        branch->Enumerate(names);
}

std::string NameSequence::Select(NameGenerator& generator)
{
    std::string text;
    // Each pass draws all elements anew and joins them without a separator; the spaces Print
    // writes are notation only.
    for (int pass = repeatCount(); pass > 0; pass--)
        for (const auto& element : elements) {
            generator.countStep(text);
            text += element->Select(generator);
        }
    applyCapital(text);
    return text;
}

void NameSequence::Print(FILE* out) const
{
    for (size_t i = 0; i < elements.size(); i++) {
        if (i)
            fputs(" ", out);
        printNested(out, *elements[i], true);
    }
}

void NameSequence::Enumerate(std::vector<std::string>& names) const
{
    for (const auto& element : elements)
        element->Enumerate(names);
}

std::string NameRuleRef::Select(NameGenerator& generator)
{
    // Looked up at drawing time, so a rule may refer to one that is defined later.
    NameValue* rule = generator.findRule(name);
    if (!rule)
        throw NameRuleError("Random name rule " + name + " is undefined.");
    // Lives until the method returns, so it also spans the drawings nested in rule->Select, such
    // as a rule that refers to itself.
    NameGenerator::RuleDepth depth(generator, name);
    std::string text;
    for (int pass = repeatCount(); pass > 0; pass--) {
        generator.countStep(text);
        text += rule->Select(generator);
    }
    applyCapital(text);
    return text;
}

void NameRuleRef::Print(FILE* out) const { fprintf(out, "<%s>", name.c_str()); }

std::string NameLiteral::Select(NameGenerator& generator)
{
    std::string result;
    for (int pass = repeatCount(); pass > 0; pass--) {
        generator.countStep(result);
        result += text;
    }
    applyCapital(result);
    return result;
}

void NameLiteral::Print(FILE* out) const
{
    if (isLetterOrDigitText(text)) {
        fputs(text.c_str(), out);
        return;
    }
    // Text that holds a double quote is put in single quotes.
    char quote = text.find('"') == std::string::npos ? '"' : '\'';
    fprintf(out, "%c%s%c", quote, text.c_str(), quote);
}

std::string NameStarValue::Select(NameGenerator& generator)
{
    const std::vector<NameEntry*>& results = generator.starResults(*this);
    // Without a matching name the element's own notation is returned, neither repeated nor
    // capitalized. Returning here also keeps the modulo below from dividing by zero.
    if (results.empty())
        return textForm();
    std::string text;
    for (int pass = repeatCount(); pass > 0; pass--) {
        generator.countStep(text);
        // Unlike the other elements, repeated names are separated by a space.
        if (!text.empty())
            text += ' ';
        text += results[(size_t)nameRandom() % results.size()]->name;
    }
    applyCapital(text);
    return text;
}

void NameStarValue::Print(FILE* out) const { fprintf(out, "*%s", textForm().c_str()); }

std::string NameStarValue::textForm() const
{
    std::string form = "* ";
    for (size_t i = 0; i < first.size(); i++)
        form += (i ? ", " : "") + first[i];
    if (!second.empty()) {
        form += " : ";
        for (size_t i = 0; i < second.size(); i++)
            form += (i ? ", " : "") + second[i];
    }
    return form;
}
