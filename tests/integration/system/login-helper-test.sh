#!/usr/bin/env bash
# The login helper on a headless desktop: copied out of the program's tree it
# fails; with the program not running it starts it; with it running it does
# nothing and says nothing; a tree whose program cannot be started directly is
# opened by its desktop entry. With the program started that way (no
# XDG_SESSION_ID), only its own logind session's Lock reaches it.
#   login-helper-test.sh HELPER PARVONEL FAKE_LOGIN1
set -uo pipefail
helper=$1
app=$2
fake_login1=$3
source "$(dirname "$0")/common.sh"
unset XDG_SESSION_ID

mkfifo "$tmp/login1.in"
"$fake_login1" <"$tmp/login1.in" >"$tmp/login1.out" 2>&1 &
pids+=("$!")
exec {login1}>"$tmp/login1.in"
wait_until 10 grep -q ready "$tmp/login1.out" || { echo "fake logind did not start"; exit 1; }

running() { [ -n "$(pids_of "$app")" ]; }
nothing_runs() { ! running; }
stop_program() {
  local p
  for p in $(pids_of "$app"); do kill "$p"; done
  wait_until 15 nothing_runs
}

# --- copied elsewhere: nothing to start ---
mkdir -p "$tmp/elsewhere/a/b"
cp "$helper" "$tmp/elsewhere/a/b/"
out=$("$tmp/elsewhere/a/b/kovra-login-helper" 2>&1)
check "a copy elsewhere logs Failed to launch" test "$out" = "Failed to launch"
sleep 1
check "and starts nothing" nothing_runs

# --- not running: the helper starts the program from its tree and quits ---
"$helper" >"$tmp/helper.log" 2>&1
status=$?
check "the helper quits with status 0" test "$status" -eq 0
check "it logs Launched executable succcessfully" \
  grep -qx "Launched executable succcessfully" "$tmp/helper.log"
check "the program runs" wait_until 20 running
app_pid=$(pids_of "$app" | head -1)
pids+=("$app_pid")
check "and listens for other launches" wait_until 20 test -S "$XDG_RUNTIME_DIR/parvonel.socket"

# --- running: no launch, no log ---
out=$("$helper" 2>&1)
check "with the program running the helper says nothing" test -z "$out"
sleep 1
check "and starts no second program" test "$(pids_of "$app" | wc -l)" -eq 1

# --- logind: only this process's session counts ---
check "the program asks logind for its session" \
  wait_until 10 grep -q "asked GetSessionByPID" "$tmp/login1.out"
sleep 1
echo lock-other >&"$login1"
echo unlock-other >&"$login1"
sleep 2
check "another session's Lock is not heard" \
  bash -c "! grep -q 'System event: com.apple.screen' '$tmp/helper.log'"
echo lock >&"$login1"
check "its own session's Lock is" \
  wait_until 5 grep -q "System event: com.apple.screenIsLocked" "$tmp/helper.log"
echo unlock >&"$login1"
check "and its Unlock" \
  wait_until 5 grep -q "System event: com.apple.screenIsUnlocked" "$tmp/helper.log"

# --- a second launch says so and leaves ---
out=$(timeout 10 "$app" 2>&1)
status=$?
check "a second launch exits with status 0" test "$status" -eq 0
check "and says the program is running" grep -q "Parvonel is already running" <<<"$out"
check "the program stops on SIGTERM" stop_program

# --- a tree whose executable is missing: its desktop entry opens it ---
mkdir -p "$tmp/tree/libexec/parvonel" "$tmp/tree/share/applications" "$tmp/tree/bin"
cp "$helper" "$tmp/tree/libexec/parvonel/"
cat >"$tmp/tree/share/applications/parvonel.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Parvonel
Exec="$app" %U
ENTRY
"$tmp/tree/libexec/parvonel/kovra-login-helper" >"$tmp/tree.log" 2>&1
check "it logs Launched app succcessfully" grep -qx "Launched app succcessfully" "$tmp/tree.log"
check "and the program runs" wait_until 20 running
pids+=($(pids_of "$app"))
check "which stops on SIGTERM" stop_program
finish
