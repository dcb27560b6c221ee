// Holds a file open for reading, as another Windows program might, until its
// standard input closes: with share mode 0, or with "sharing" sharing it for
// reading, writing and deletion. Prints "held" once the file is open.
//   hold_file NAME [sharing]
#include <windows.h>

#include <cstring>

int main(int argc, char** argv) {
    const bool sharing = argc == 3 && std::strcmp(argv[2], "sharing") == 0;
    if (argc != 2 && !sharing) {
        return 2;
    }
    const DWORD share_mode =
        sharing ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE : DWORD{0};
    const HANDLE file = CreateFileA(argv[1], GENERIC_READ, share_mode, nullptr, OPEN_EXISTING,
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
