# Makes the manual page that lowdown wrote show every example as it is, at
# any width: no word hyphenated at a line's end and no line justified, which
# would stretch the blanks inside an example's bytes (`40 3`); and the items
# of a list kept together by a paragraph distance of 0, in place of
# lowdown's step back of one line, which nroff does not always take (a blank
# line stood after the eighth item of the list of inputs).
#   cmake -D file=FILE -P man_layout.cmake
file(READ "${file}" page)
string(REPLACE "\n.TH " "\n.nr HY 0\n.TH " page "${page}")
string(REGEX REPLACE "(\n\\.TH [^\n]*\n)" "\\1.ad l\n" page "${page}")
string(REPLACE ".if n \\\n.sp -1\n.if t \\\n.sp -0.25v\n" ".PD 0\n" page "${page}")
# Every paragraph, heading or example after a list has the distance back.
string(REGEX REPLACE "\n(\\.(LP|PP|SH|SS|EX)[ \n])" "\n.PD\n\\1" page "${page}")
file(WRITE "${file}" "${page}")
