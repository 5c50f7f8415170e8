# What scripts/spooler and scripts/ipp-printer share (sourced): they end only the processes they
# started and take, and remove, only the folders they made. The sourcing script sets
#   tool   its name, in messages and in its folder's mark (DIR/.made-by-TOOL)
#   dir    its folder
#   made   the entries it (and what it starts) makes in the folder, removed with it
#
# A process is named by its identity "PID START BOOT": its start time (/proc/PID/stat's field 22)
# and the boot's id. A pid file from before a reboot, or whose number a later process has since
# taken, names no process of ours, and nothing is signalled for it.
# shellcheck shell=bash disable=SC2154 # tool, dir and made come from the sourcing script

boot=$(cat /proc/sys/kernel/random/boot_id)
# What it writes (the mark, pid files) must be its alone to be trusted later, whatever the
# caller's umask (002 would let its group write them).
umask 022

# process_identity PID: the identity of a living process (a zombie has ended); fails for none.
process_identity() {
  local stat fields
  [[ $1 =~ ^[1-9][0-9]*$ ]] || return 1
  read -r stat 2>/dev/null <"/proc/$1/stat" || return 1
  # The command's name (field 2) may hold spaces and parentheses: count from its last ")".
  read -r -a fields <<<"${stat##*) }"
  [ "${fields[0]}" != Z ] || return 1
  echo "$1 ${fields[19]} $boot"
}

# is_running IDENTITY: whether that very process still runs.
is_running() {
  local pid
  read -r pid _ <<<"$1"
  [ -n "$pid" ] && [ "$(process_identity "$pid")" = "$1" ]
}

# end_process IDENTITY: SIGTERM, up to 5 s to end, then SIGKILL; each signal only while the
# number still names that process.
end_process() {
  local pid
  read -r pid _ <<<"$1"
  is_running "$1" || return 0
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 50); do is_running "$1" || return 0; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null || true
}

# record_process FILE PID: FILE names the process from now on; fails when it has ended already.
record_process() {
  local identity
  identity=$(process_identity "$2") || return 1
  echo "$identity" >"$1"
}

# private PATH: the caller's own (not a link), and writable by no one else, so that nothing in it
# was put there by another user.
private() {
  local mode
  [ ! -L "$1" ] && [ -O "$1" ] || return 1
  mode=$(stat -c %a -- "$1") || return 1
  (((8#$mode & 8#022) == 0))
}

# end_recorded FILE: ends the process FILE names, if it still runs, and removes FILE; a stale or
# unreadable FILE, or one that is not the caller's alone (anyone may have written it), is removed
# and nothing else happens.
end_recorded() {
  local identity=""
  [ -f "$1" ] || return 0
  if private "$1"; then read -r identity <"$1" || true; fi
  end_process "$identity"
  rm -f "$1"
}

mark_file() { echo "$dir/.made-by-$tool"; }
owns_folder() { [ -d "$dir" ] && private "$dir" && [ -f "$(mark_file)" ] && private "$(mark_file)"; }

# take_folder: makes the folder, or takes it when it is empty or carries the mark, and is the
# caller's alone (the folder and its mark: writable by no one else); refuses any other (it holds
# someone's files, or anyone could have put the mark there: nothing is changed).
take_folder() {
  local mark
  mark=$(mark_file)
  if [ ! -e "$dir" ] && [ ! -L "$dir" ]; then
    mkdir -p -- "$(dirname -- "$dir")"
    # Only a folder this mkdir made is new: one made meanwhile by someone else fails it.
    if ! mkdir -m 755 -- "$dir" 2>/dev/null || ! private "$dir"; then
      echo "$tool: $dir could not be made as a new folder of its own (someone made it meanwhile?)" >&2
      return 1
    fi
    echo folder >"$mark"
  elif [ ! -d "$dir" ]; then
    echo "$tool: $dir is not a folder" >&2
    return 1
  elif [ ! -O "$dir" ]; then
    echo "$tool: $dir belongs to another user; give it a folder of your own" >&2
    return 1
  elif ! private "$dir"; then
    echo "$tool: $dir may be written by other users (mode $(stat -c %a -- "$dir")); give it a folder only you can write" >&2
    return 1
  elif [ -e "$mark" ] && ! private "$mark"; then
    echo "$tool: $dir's $(basename "$mark") is not yours alone; give it a new or empty folder" >&2
    return 1
  elif [ ! -f "$mark" ]; then
    if [ -n "$(ls -A "$dir")" ]; then
      echo "$tool: $dir holds files it did not make (it has no $(basename "$mark")); give it a new or empty folder" >&2
      return 1
    fi
    echo contents >"$mark"
  fi
}

# remove_made: what it made in its folder (the entries in `made`, the watchdog's pid file, the
# mark), and the folder itself when it made that too and nothing else is left in it.
remove_made() {
  local entry made_folder mark
  mark=$(mark_file)
  owns_folder || return 0
  for entry in "${made[@]}" watchdog.pid; do rm -rf -- "${dir:?}/$entry"; done
  read -r made_folder <"$mark" || true
  rm -f "$mark"
  if [ "$made_folder" = folder ]; then rmdir "$dir" 2>/dev/null || true; fi
}

# stop_started PIDFILE...: the owner's watchdog first (a stop leaves the folder to its caller),
# then each process named. A missing folder has nothing to stop.
stop_started() {
  local file
  [ -e "$dir" ] || return 0
  if ! owns_folder; then
    echo "$tool: $dir is not a folder it made; nothing stopped" >&2
    return 1
  fi
  end_recorded "$dir/watchdog.pid"
  for file; do end_recorded "$dir/$file"; done
}

# follow_owner OWNER IDENTITY...: when the owner (an identity) ends, however it ends, the processes
# named end and what was made goes. Stopped by stop_started.
follow_owner() {
  local owner=$1
  shift
  # Detached from every stream, or a caller reading the script's output would wait for it too.
  (
    trap '' HUP INT
    while is_running "$owner"; do sleep 1; done
    for identity; do end_process "$identity"; done
    remove_made
  ) </dev/null >/dev/null 2>&1 &
  record_process "$dir/watchdog.pid" $! || true
}
