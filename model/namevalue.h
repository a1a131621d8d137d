// The elements of the name generator's rules: literal texts, references to rules,
// choices weighted by frequency, sequences, and the star element that draws a name of
// the name database by attributes. Each element may repeat a random number of times and
// turn the first letter of its text to upper case.
//
// Select draws a text and throws NameRuleError on an undefined rule or when a drawing
// grows past the generator's bounds.
#pragma once
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class NameGenerator;

class NameValue {
public:
    virtual ~NameValue() = default;
    virtual std::string Select(NameGenerator& generator);
    // Appends an element (choices and sequences only).
    virtual void Add(std::unique_ptr<NameValue> element);
    // Writes the element in rule notation.
    virtual void Print(FILE* out) const;
    // Appends the names the element lists.
    virtual void Enumerate(std::vector<std::string>& names) const;

    // The lowest count plus a random number modulo (highest - lowest + 1) when the
    // range is wider than one; else the lowest.
    int repeatCount() const;
    // Upper-cases the first character when the capital flag is set.
    void applyCapital(std::string& text) const;

    double weight = 1.0;   // as a branch of a choice
    int lowest = 1;        // repeat counts
    int highest = 1;
    bool capital = false;
};

class NameChoice : public NameValue {
public:
    std::string Select(NameGenerator& generator) override;
    void Add(std::unique_ptr<NameValue> element) override { branches.push_back(std::move(element)); }
    void Print(FILE* out) const override;
    void Enumerate(std::vector<std::string>& names) const override;
    std::vector<std::unique_ptr<NameValue>> branches;
};

class NameSequence : public NameValue {
public:
    std::string Select(NameGenerator& generator) override;
    void Add(std::unique_ptr<NameValue> element) override { elements.push_back(std::move(element)); }
    void Print(FILE* out) const override;
    void Enumerate(std::vector<std::string>& names) const override;
    std::vector<std::unique_ptr<NameValue>> elements;
};

class NameRuleRef : public NameValue {
public:
    explicit NameRuleRef(std::string rule) : name(std::move(rule)) {}
    std::string Select(NameGenerator& generator) override;
    void Print(FILE* out) const override;
    void Enumerate(std::vector<std::string>& names) const override { names.push_back(name); }
    std::string name;
};

class NameLiteral : public NameValue {
public:
    explicit NameLiteral(std::string value) : text(std::move(value)) {}
    std::string Select(NameGenerator& generator) override;
    void Print(FILE* out) const override;
    void Enumerate(std::vector<std::string>& names) const override { names.push_back(text); }
    std::string text;
};

// A name of the database with one of the first list's attributes and, when the second
// list is not empty, one of its attributes too.
class NameStarValue : public NameValue {
public:
    std::string Select(NameGenerator& generator) override;
    void Print(FILE* out) const override;
    void Enumerate(std::vector<std::string>& names) const override { names.push_back(textForm()); }
    void addFirst(const std::string& name) { first.push_back(name); }
    void addSecond(const std::string& name) { second.push_back(name); }
    // "* a, b" and, with a second list, " : c, d".
    std::string textForm() const;
    std::vector<std::string> first;
    std::vector<std::string> second;
};

// A random number from 0 to 32767 of the program's generator.
int nameRandom();
