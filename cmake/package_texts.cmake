# Writes the release's texts into OUT_DIR: README.txt (README.md as it is) and bbsjoin.txt
# (the manual page as plain text, no overstriking or colours), both with CR LF line ends.
execute_process(
  COMMAND ${GROFF} -t -man -Tascii -P-c -P-b -P-o -P-u ${SOURCE_DIR}/man/bbsjoin.1
  OUTPUT_VARIABLE manual
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "groff could not format man/bbsjoin.1")
endif()
file(READ ${SOURCE_DIR}/README.md readme)
foreach(pair "manual;bbsjoin.txt" "readme;README.txt")
  list(GET pair 0 var)
  list(GET pair 1 name)
  string(REPLACE "\r\n" "\n" text "${${var}}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${OUT_DIR}/${name} "${text}")
endforeach()
