#!/bin/sh
# expect-no-symbols.sh PROGRAM PATTERN
# Fails when a defined symbol of PROGRAM, demangled, matches the extended
# regular expression PATTERN: one nm pass, one grep over all of it.
program=$1
pattern=$2
symbols=$(nm --demangle --defined-only "$program") || {
  echo "nm could not read $program" >&2
  exit 2
}
found=$(printf '%s\n' "$symbols" | grep -E -- "$pattern")
if [ -n "$found" ]; then
  echo "$program holds test code:" >&2
  printf '%s\n' "$found" >&2
  exit 1
fi
