/* The least a run can do: the same file operations as vorn on the input
   "1 2147483647", with the answer written as it stands. The yardstick for
   the program's own cost. */
#include <fcntl.h>
#include <unistd.h>

static const char report[] =
    "1311833135\r\n1306452585\r\n1306452585\r\n764007576\r\n"
    "764007649\r\n761023610\r\n422067326\r\n";

int main(void) {
    char buffer[256];
    int fd = open("vorn.in", O_RDONLY);
    if (fd < 0 || read(fd, buffer, sizeof buffer) < 0) {
        return 2;
    }
    close(fd);
    fd = open("vorn.out", O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0 || write(fd, report, sizeof report - 1) != (ssize_t)(sizeof report - 1)) {
        return 5;
    }
    close(fd);
    return 0;
}
