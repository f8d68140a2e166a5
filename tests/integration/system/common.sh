# Shared by the scripts of this folder (sourced inside headless-desktop.sh).
tmp=${HEADLESS_DESKTOP_TMP:?run me inside headless-desktop.sh}
failures=0
passes=0
check() {  # check NAME COMMAND...: one named result
  local name=$1; shift
  if "$@"; then echo "ok   - $name"; passes=$((passes + 1)); else echo "FAIL - $name"; failures=$((failures + 1)); fi
}
wait_until() {  # wait_until SECONDS COMMAND...
  local end=$((SECONDS + $1)); shift
  while [ $SECONDS -lt $end ]; do "$@" && return 0; sleep 0.2; done
  return 1
}
finish() {
  echo "$passes passed, $failures failed"
  [ "$failures" -eq 0 ]
}

# The catalog and remote settings go to a closed port on this machine.
mkdir -p "$XDG_CONFIG_HOME/Parvonel"
cat >"$XDG_CONFIG_HOME/Parvonel/settings.json" <<'JSON'
{
  "regions": {
    "hongkong": {"endpoint": "http://127.0.0.1:9", "https_base": "http://127.0.0.1:9/",
                 "acceleration_base": "http://127.0.0.1:9/"},
    "mainland": {"endpoint": "http://127.0.0.1:9", "https_base": "http://127.0.0.1:9/",
                 "acceleration_base": "http://127.0.0.1:9/"}
  }
}
JSON
# The first-run hint already seen, so that no gallery opens over the desktop.
echo '{"kViewShowOnceKey": 2147483647}' >"$XDG_CONFIG_HOME/Parvonel/defaults.json"

# Processes running the given executable (by /proc, never by name).
pids_of() {
  local exe p
  exe=$(readlink -f "$1")
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/exe" 2>/dev/null)" = "$exe" ] && echo "${p#/proc/}"
  done
}
