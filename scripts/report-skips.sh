#!/bin/sh
# Prints every test that ctest skipped, one line each with its reason, from the JUnit file of a
# ctest run (ctest --output-junit). The reason is what the test said: a GoogleTest skip's message,
# else the last line a test script printed before it ended with its skip code.
# Usage: report-skips.sh JUNIT_FILE
junit=$1
[ -f "$junit" ] || exit 0
awk '
  function unescape(text) {
    gsub(/&lt;/, "<", text); gsub(/&gt;/, ">", text); gsub(/&quot;/, "\"", text)
    gsub(/&apos;/, "\047", text); gsub(/&amp;/, "\\&", text)
    return text
  }
  function report() {
    if (name == "" || !skipped) return
    why = gtest != "" ? gtest : last
    if (why == "") why = "(ohne Angabe)"
    printf "  übersprungen: %s: %s\n", name, why
    count++
  }
  /<testcase / {
    report()
    name = ""; skipped = 0; inOut = 0; gtest = ""; last = ""; afterSkip = 0
    if (match($0, /name="[^"]*"/)) name = unescape(substr($0, RSTART + 6, RLENGTH - 7))
    if ($0 ~ /status="notrun"/) skipped = 1
    next
  }
  /<system-out>/ { inOut = 1; sub(/.*<system-out>/, "") }
  inOut {
    line = $0
    done = sub(/<\/system-out>.*/, "", line)
    line = unescape(line)
    if (line ~ /\[  SKIPPED \]/ || line ~ /^Google Test trace:/) afterSkip = 0
    else if (afterSkip && line != "") gtest = gtest == "" ? line : gtest " " line
    if (line ~ /: Skipped$/) afterSkip = 1
    if (line != "" && line !~ /^\[/ ) last = line
    if (done) inOut = 0
  }
  END {
    report()
    if (count) printf "  %d Tests übersprungen.\n", count
    else print "  Kein Test übersprungen."
  }
' "$junit"
