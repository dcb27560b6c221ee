/*
 * Cuts the manual's Markdown into pieces with string searches and regular expressions. The text is
 * read from the source tree on each request, narrowed to a section, then matched as one joined
 * line or scanned line by line. A missing file or heading yields empty text rather than an error,
 * so a caller must check that it got something.
 */
#include "manual_text.h"

#include <regex>
#include <sstream>

#include "process_harness.h"

namespace vorn::testing {

namespace {

const std::regex& input_example_line() {
    // Group 2 holds the bytes and stays unmatched for "(empty)"; group 3 is the result up to the
    // first ';', without which a line is no example.
    static const std::regex line(R"(^- (`([^`]*)`|\(empty\)): ([^;]*);)");
    return line;
}

}  // namespace

std::string source_file(const std::string& path) {
    return file_bytes(std::string(VORN_SOURCE_DIR) + "/" + path).value_or("");
}

std::string manual_source() {
    return source_file("man/vorn.1.md");
}

std::string manual_section(const std::string& manual, const std::string& heading) {
    // The added newline lets a heading on the very first line match too.
    const std::string text = "\n" + manual;
    const std::size_t start = text.find("\n" + heading + "\n");
    if (start == std::string::npos) {
        return "";
    }
    // The next heading with no more '#' than this one's ends the section.
    const std::size_t level = heading.find(' ');
    for (std::size_t at = text.find("\n#", start + 1); at != std::string::npos;
         at = text.find("\n#", at + 1)) {
        // Under "## A" the level is 2: "### B" is passed over, "# C" ends the section. A '#' run
        // with no space after it is no heading.
        const std::size_t hashes = text.find_first_not_of('#', at + 1) - (at + 1);
        if (hashes <= level && text[at + 1 + hashes] == ' ') {
            return text.substr(start + 1, at - start);
        }
    }
    return text.substr(start + 1);
}

std::vector<std::string> stated(const std::string& text, const std::string& pattern) {
    const std::string joined = std::regex_replace(text, std::regex(R"(\s+)"), " ");
    std::smatch parts;
    if (!std::regex_search(joined, parts, std::regex(pattern))) {
        return {};
    }
    // Element 0, the whole match, is dropped. An optional group that took no part still gives an
    // empty string, so the positions hold.
    return {parts.begin() + 1, parts.end()};
}

std::vector<std::string> stated_in(const std::string& heading, const std::string& pattern) {
    return stated(manual_section(manual_source(), heading), pattern);
}

std::vector<std::string> fenced_blocks(const std::string& text, const std::string& language) {
    std::vector<std::string> blocks;
    const std::string opening = "```" + language + "\n";
    for (std::size_t at = text.find(opening); at != std::string::npos;
         at = text.find(opening, at)) {
        at += opening.size();
        const std::size_t end = text.find("```", at);
        blocks.push_back(text.substr(at, end - at));
        // With no closing fence, end is npos: the body runs to the end of the text and the next
        // search ends the loop.
        at = end;
    }
    return blocks;
}

std::vector<KeyedItem> keyed_items(const std::string& text) {
    static const std::regex item(R"(^- \*\*([^*]+)\*\*(?: to \*\*([^*]+)\*\*)?: (.*))");
    std::vector<KeyedItem> items;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::smatch parts;
        if (std::regex_search(line, parts, item)) {
            items.push_back(
                {parts[1], parts[2].matched ? parts[2].str() : parts[1].str(), parts[3]});
        }
    }
    return items;
}

std::vector<InputExample> input_examples(const std::string& text) {
    std::vector<InputExample> examples;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::smatch parts;
        if (std::regex_search(line, parts, input_example_line())) {
            examples.push_back({line, parts[2].matched ? parts[2].str() : "", parts[3]});
        }
    }
    return examples;
}

std::vector<CaseItem> case_items(const std::string& text) {
    // The lazy result leaves the Wine clause to group 3: "- no input: 2; under Wine 3." gives "no
    // input", "2" and "3". The condition runs to the first ": " that a digit follows.
    static const std::regex item(R"(^- (.+?): ([0-9].*?)(?:; under Wine ([0-9].*))?\.$)");
    std::vector<CaseItem> items;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::smatch parts;
        if (std::regex_search(line, parts, item)) {
            items.push_back({line, parts[1], parts[2], parts[3]});
        }
    }
    return items;
}

}  // namespace vorn::testing
