# The join a sysop would write in awk, with both answers yes: every continuation line goes onto
# its entry line without its first word (the separator; a separator alone adds a blank), a
# hyphen at a line's end is removed and glues the next line on when that line continues the
# entry. Every line written is ended by CR LF; text before the first entry is a line of its
# own that begins with one blank and keeps every word.
# For listings with CR LF or LF line ends and no Ctrl-Z; run it with LC_ALL=C for plain bytes.
#   awk -f join.awk FILES.BBS > _FILES.BBS
BEGIN { ORS = "" }
{
  line = $0
  sub(/\r$/, "", line)
  sub(/ +$/, "", line)
  if (held) {
    if (line ~ /^[^ ]/ && line != "-") print "- "
    held = 0
  }
  if (line == "-") next
  written = 1
  if (line ~ /^[^ ]/) {
    if (entry) print "\r\n"
    else if (header) print "\r\n"
    entry = 1
  } else if (!entry) {
    if (!header) print " "
    header = 1
    sub(/^ +/, "", line)
    if (line == "") {
      if (header_text) print " "
      next
    }
    header_text = 1
  } else if (match(line, /^ *[^ ]+ +[^ ]/)) {
    line = substr(line, RLENGTH)
  } else {
    sub(/^ +/, "", line)
    if (line == "" || line ~ /^[^A-Za-z0-9\200-\232\237-\247\253\254\340-\353\355\356\374\375]$/) {
      print " "
      next
    }
  }
  if (sub(/-$/, "", line)) held = 1
  else line = line " "
  print line
}
END {
  if (held) print "- "
  if (written) print "\r\n"
}
