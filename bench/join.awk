# The join a sysop would write in awk, with both answers yes: every continuation line goes onto
# its entry line without its first word (the separator), a hyphen at a line's end is removed and
# glues the next piece on. Every line written is ended by CR LF; text before the first entry is
# a line of its own.
# For listings with CR LF or LF line ends and no Ctrl-Z; run it with LC_ALL=C for plain bytes.
#   awk -f join.awk FILES.BBS > _FILES.BBS
BEGIN { ORS = "" }
{
  line = $0
  sub(/\r$/, "", line)
  sub(/ +$/, "", line)
  if (!sub(/-$/, "", line)) line = line " "
  if (line ~ /^[^ ]/) {
    if (written) print "\r\n"
  } else if (match(line, /^ *[^ ]+ +[^ ]/)) {
    line = substr(line, RLENGTH)
  }
  print line
  if (line != "") written = 1
}
END { if (written) print "\r\n" }
