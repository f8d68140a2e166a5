#!/bin/bash
# parvonel-catalog round trips, failures and the built-in lists.
# usage: cli-test.sh PROGRAM RESOURCES
set -u
program=$1
resources=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

printf '[{"video_name":"a.mp4","china_tag":"\xe6\x98\x9f"}]' > "$work/plain.json"
for version in 2 3; do
  "$program" encrypt pw123 "$work/plain.json" "$work/list$version.zqt" --version $version ||
    fail "encrypt v$version"
  [ "$(head -c1 "$work/list$version.zqt" | od -An -tu1 | tr -d ' ')" = "$version" ] ||
    fail "version byte v$version"
  "$program" decrypt pw123 "$work/list$version.zqt" > "$work/out$version" || fail "decrypt v$version"
  cmp -s "$work/plain.json" "$work/out$version" || fail "round trip v$version"
done
"$program" encrypt pw123 "$work/plain.json" "$work/default.zqt" || fail "encrypt default"
[ "$(head -c1 "$work/default.zqt" | od -An -tu1 | tr -d ' ')" = 3 ] || fail "default version"

# Failures: exit 1 and nothing on stdout.
"$program" decrypt wrong "$work/list3.zqt" > "$work/wrong" 2>/dev/null && fail "wrong password opened"
[ ! -s "$work/wrong" ] || fail "output on a wrong password"
head -c 100 "$work/list3.zqt" > "$work/cut.zqt"
"$program" decrypt pw123 "$work/cut.zqt" > "$work/cut" 2>/dev/null && fail "cut-off container opened"
[ ! -s "$work/cut" ] || fail "output on a cut-off container"
"$program" decrypt pw123 "$work/missing.zqt" > "$work/missing" 2>/dev/null && fail "missing file"
[ ! -s "$work/missing" ] || fail "output on a missing file"
"$program" encrypt pw123 "$work/plain.json" "$work/x.zqt" --version 4 2>/dev/null && fail "version 4"

# The built-in lists open with the configured list password.
password=$(sed -n 's/.*"list_password": *"\([^"]*\)".*/\1/p' "$resources/config/settings.json")
for list in tavrellelist100 tavrelle_exclusive100; do
  "$program" decrypt "$password" "$resources/$list.zqt" > "$work/$list.json" || fail "$list"
  [ "$(head -c2 "$work/$list.json")" = '[{' ] || fail "$list is not a list"
done
echo "parvonel-catalog: all passed"
