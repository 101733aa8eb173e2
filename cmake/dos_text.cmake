# Writes the text IN to OUT for DOS readers: CR LF line ends, @VERSION@ replaced by VERSION.
cmake_minimum_required(VERSION 3.25)  # the new rules: "@VERSION@" below is text, not a variable
file(READ ${IN} text)
string(REPLACE "@VERSION@" "${VERSION}" text "${text}")
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
