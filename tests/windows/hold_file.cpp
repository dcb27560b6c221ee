// Holds a file open for reading, as another Windows program might, until its
// standard input closes: with share mode 0, or with "sharing" sharing it for
// reading, writing and deletion. Prints "held" once the file is open.
//   hold_file NAME [sharing]
// Like the program, it needs no C runtime, so that it runs on every Windows
// target the program is built for: it reads its own command line.
#include <windows.h>

namespace {

// The next word of the command line, up to a blank or, for a quoted one, up
// to its closing quote; the word's end is written as NUL.
char* next_word(char*& at) {
    while (*at == ' ' || *at == '\t') {
        ++at;
    }
    if (*at == '\0') {
        return nullptr;
    }
    const char end = *at == '"' ? '"' : ' ';
    char* word = end == '"' ? ++at : at;
    while (*at != '\0' && *at != end && (end == '"' || *at != '\t')) {
        ++at;
    }
    if (*at != '\0') {
        *at++ = '\0';
    }
    return word;
}

bool same_text(const char* one, const char* other) {
    while (*one != '\0' && *one == *other) {
        ++one;
        ++other;
    }
    return *one == *other;
}

UINT hold(char* command_line) {
    char* at = command_line;
    next_word(at);  // the program
    const char* const name = next_word(at);
    const char* const option = next_word(at);
    const bool sharing = option != nullptr && same_text(option, "sharing");
    if (name == nullptr || (option != nullptr && !sharing) || next_word(at) != nullptr) {
        return 2;
    }
    const DWORD share_mode =
        sharing ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE : DWORD{0};
    const HANDLE file = CreateFileA(name, GENERIC_READ, share_mode, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 1;
    }
    DWORD count = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "held\n", 5, &count, nullptr);
    char byte = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &count, nullptr) != FALSE &&
           count > 0) {
    }
    CloseHandle(file);
    return 0;
}

}  // namespace

extern "C" [[noreturn]] void hold_file_entry() {
    ExitProcess(hold(GetCommandLineA()));
}
