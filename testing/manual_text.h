// Reading the manual's Markdown source (man/vorn.1.md) as its tests need it:
// a section, the figures of one of its sentences, its lists, its shell
// transcripts, its examples of inputs and its cases.
#pragma once

#include <string>
#include <vector>

namespace vorn::testing {

// A file of the source tree, by its path there; empty where it is missing.
std::string source_file(const std::string& path);

// The manual's text, read from the source tree.
std::string manual_source();

// The text from the heading line (such as "# EXIT STATUS") to the next
// heading of the same level or above, or to the end.
std::string manual_section(const std::string& manual, const std::string& heading);

// The groups of the first match of the regular expression in the text, its
// lines and indents joined by single spaces so that a sentence reads as one
// line; none where the text says nothing like it.
std::vector<std::string> stated(const std::string& text, const std::string& pattern);
// The same in the manual's section under the heading.
std::vector<std::string> stated_in(const std::string& heading, const std::string& pattern);

// The bodies of the blocks fenced as ```LANGUAGE.
std::vector<std::string> fenced_blocks(const std::string& text, const std::string& language);

// A list item of the form "- **KEY**: TEXT" or "- **FIRST** to **LAST**: TEXT".
struct KeyedItem {
    std::string first;
    std::string last;  // the same as first for a single key
    std::string text;
};
std::vector<KeyedItem> keyed_items(const std::string& text);

// An example of inputs, "- `BYTES`: RESULT; WHY." or "- (empty): ...", with
// the bytes as the item writes them (escapes and all), "" for "(empty)".
struct InputExample {
    std::string line;
    std::string written_bytes;
    std::string result;
};
std::vector<InputExample> input_examples(const std::string& text);

// A case the manual states: "- CONDITION: RESULT." or "- CONDITION: RESULT;
// under Wine RESULT.", where each RESULT begins with an exit status. The Wine
// result is empty where the item gives none.
struct CaseItem {
    std::string line;
    std::string condition;
    std::string result;
    std::string wine_result;
};
std::vector<CaseItem> case_items(const std::string& text);

}  // namespace vorn::testing
