#!/usr/bin/env bash
# Checks that built programs carry the hardening the build asks for: position independent (ELF type
# DYN), full RELRO (a GNU_RELRO segment and BIND_NOW), when STACK is 1 the stack protector
# (__stack_chk_fail) and when FORTIFY is 1 fortified libc calls (a __*_chk symbol besides that one).
# Usage: check_hardening.sh STACK FORTIFY PROGRAM...
set -uo pipefail
stack=$1
fortify=$2
shift 2
status=0
fail() {
  echo "$1: $2" >&2
  status=1
  bad=1
}
for program in "$@"; do
  bad=0
  [ -f "$program" ] || { fail "$program" "no such program"; continue; }
  header=$(readelf -hW "$program") || { fail "$program" "not an ELF file"; continue; }
  grep -Eq '^ *Type: +DYN ' <<<"$header" || fail "$program" "not position independent (ELF type is not DYN)"
  readelf -lW "$program" | grep -q ' GNU_RELRO ' || fail "$program" "no GNU_RELRO segment"
  readelf -dW "$program" | grep -Eq '\(FLAGS\) +.*BIND_NOW|\(FLAGS_1\) +Flags:.* NOW' ||
    fail "$program" "no BIND_NOW: RELRO is only partial"
  symbols=$(readelf --dyn-syms -W "$program" | awk '{print $8}' | sed 's/@.*//' | sort -u)
  if [ "$stack" = 1 ]; then
    grep -qx '__stack_chk_fail' <<<"$symbols" || fail "$program" "no stack protector (__stack_chk_fail)"
  fi
  if [ "$fortify" = 1 ]; then
    grep -Ex '__[a-z0-9_]+_chk' <<<"$symbols" | grep -vqx '__stack_chk_fail' ||
      fail "$program" "no fortified libc call (__*_chk)"
  fi
  [ $bad = 0 ] && echo "$program: hardened"
done
exit $status
