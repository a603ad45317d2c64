# Checks a text file of the door archive against its limits; a file over
# them fails the build that made it.
#   cmake -DFILE=<file> -DMAX_LINES=<n or 0> -DMAX_COLUMNS=<n> -DLINE_END=CRLF|LF
#         [-DRENAME_TO=<file>] -P check_text.cmake
# Limits: at most MAX_LINES lines (0: any number), each at most MAX_COLUMNS
# characters; printable ASCII only (no tab, no control byte, nothing from
# 0x80: every viewer, code page 437 or UTF-8, shows the same text); every
# line ended by LINE_END, the last one too. With RENAME_TO, a file that
# passes is renamed to that name, so a failing file never takes the place of
# the archive's file.
cmake_minimum_required(VERSION 3.20)

function(fail why)
  message(FATAL_ERROR "${FILE}: ${why}")
endfunction()

file(READ "${FILE}" hex HEX)
string(LENGTH "${hex}" hex_length)
if(hex_length EQUAL 0)
  fail("empty")
endif()
# Byte by byte in hexadecimal, so no character of the text can upset CMake's
# lists: 0a LF, 0d CR, 20-7e printable ASCII.
string(REGEX REPLACE "(..)" " \\1" bytes "${hex}")
string(REGEX MATCH " (0[0-9bc]|0[ef]|1[0-9a-f]|7f|[89a-f][0-9a-f])" bad "${bytes}")
if(bad)
  string(STRIP "${bad}" bad)
  fail("byte 0x${bad} is not printable ASCII (nor a line end)")
endif()

if(LINE_END STREQUAL "CRLF")
  string(REPLACE " 0d 0a" " L" lines_marked "${bytes}")
  if(lines_marked MATCHES " 0[ad]" OR NOT lines_marked MATCHES " L$")
    fail("every line must end in CR LF, and only there")
  endif()
elseif(LINE_END STREQUAL "LF")
  string(REPLACE " 0a" " L" lines_marked "${bytes}")
  if(lines_marked MATCHES " 0d" OR NOT lines_marked MATCHES " L$")
    fail("every line must end in LF alone")
  endif()
else()
  fail("LINE_END must be CRLF or LF")
endif()

string(REGEX MATCHALL "L" ends "${lines_marked}")
list(LENGTH ends lines)
if(MAX_LINES GREATER 0 AND lines GREATER MAX_LINES)
  fail("${lines} lines, at most ${MAX_LINES} allowed")
endif()

math(EXPR over "${MAX_COLUMNS} + 1")
string(REPEAT " [2-7][0-9a-f]" ${over} too_long)
if(bytes MATCHES "${too_long}")
  fail("a line is longer than ${MAX_COLUMNS} characters")
endif()

if(RENAME_TO)
  file(RENAME "${FILE}" "${RENAME_TO}")
endif()
