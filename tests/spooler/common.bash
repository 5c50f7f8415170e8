# What the checks of the scheduler scripts share (sourced): the verdicts, a bounded wait, and the
# owners they start for the scripts to follow.
failures=0
# Stopped from outside (a test's timeout): its EXIT trap still cleans up.
trap 'exit 143' TERM INT HUP
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
# wait_until SECONDS COMMAND...: until the command succeeds, or false after SECONDS.
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}
# A process has ended when it is gone or a zombie its parent has not reaped yet.
gone() {
  local state
  state=$(ps -o stat= -p "$1") || return 0
  [[ $state == Z* ]]
}
alive() { ! gone "$1"; }
# start_owner: a process in $owner for a script to follow, ended by end_owners at the latest.
owners=()
start_owner() {
  sleep 600 &
  owner=$!
  owners+=("$owner")
}
end_owners() { [ ${#owners[@]} -eq 0 ] || kill "${owners[@]}" 2>/dev/null; }
# kill_and_reap PID: killed, and reaped by its parent (not even a zombie is left), as a process that
# died on its own some time ago.
kill_and_reap() {
  kill -9 "$1"
  wait_until 10 test ! -e "/proc/$1" || fail "process $1 was not reaped"
}
# The first field of a pid file: the process's number.
pid_in() { local pid; read -r pid _ <"$1" && echo "$pid"; }
# A folder's owners, modes, times and contents, itself included.
folder_state() { stat -c '%U:%G %a %Y' "$1" && ls -lAR --time-style=+%s "$1" && cat "$1/precious.txt"; }

# refuses_foreign_folder SCRIPT start FOLDER ARG...: FOLDER, made here with someone's files in it
# (another user's where root runs the check), is refused and nothing in it changes.
refuses_foreign_folder() {
  local script=$1 action=$2 folder=$3 before err
  shift 3
  mkdir -p "$folder/inner"
  echo precious >"$folder/precious.txt"
  chmod 640 "$folder/precious.txt"
  chmod 700 "$folder"
  [ "$(id -u)" -ne 0 ] || chown -R nobody "$folder/precious.txt" "$folder/inner"
  before=$(folder_state "$folder")
  if "$script" "$action" "$folder" "$@" >/dev/null 2>"$folder.err"; then
    fail "$(basename "$script"): a folder with someone's files was taken"
  elif [ "$(folder_state "$folder")" != "$before" ]; then
    fail "$(basename "$script"): a refused folder changed: $(folder_state "$folder")"
  elif ! grep -q "$folder holds files it did not make" "$folder.err"; then
    fail "$(basename "$script"): refused without saying why: $(cat "$folder.err")"
  else
    pass "$(basename "$script"): a folder with someone's files refused ($(cat "$folder.err")), nothing in it changed"
  fi
}

verdict() {
  [ "$failures" -eq 0 ] || { echo "$failures failed"; return 1; }
  echo "all passed"
}
