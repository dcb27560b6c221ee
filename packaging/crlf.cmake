# Gives the text file `file` CR LF line ends, as a Windows user's editor
# expects them.
#   cmake -D file=FILE -P crlf.cmake
file(READ "${file}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${file}" "${text}")
