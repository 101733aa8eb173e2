# Writes the Windows zip's texts into OUT_DIR, both with CR LF line ends: README.TXT (the
# sysop's guide, packaging/windows/README.TXT, @VERSION@ replaced by VERSION) and bbsjoin.txt
# (the manual page as plain text for Windows: -rwindows=1 puts Windows' passages in place of
# those only Linux has; no overstriking or colours, and no word hyphenated, since a path or
# a program's name broken at a line's end reads wrong).
cmake_minimum_required(VERSION 3.25)  # the new rules: "@VERSION@" below is text, not a variable
execute_process(
  COMMAND ${GROFF} -t -man -Tascii -P-c -P-b -P-o -P-u -rwindows=1 -rHY=0 -Wbreak
          ${SOURCE_DIR}/man/bbsjoin.1
  OUTPUT_VARIABLE manual
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "groff could not format man/bbsjoin.1")
endif()
file(READ ${SOURCE_DIR}/packaging/windows/README.TXT guide)
string(REPLACE "@VERSION@" "${VERSION}" guide "${guide}")
foreach(pair "manual;bbsjoin.txt" "guide;README.TXT")
  list(GET pair 0 var)
  list(GET pair 1 name)
  string(REPLACE "\r\n" "\n" text "${${var}}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${OUT_DIR}/${name} "${text}")
endforeach()
