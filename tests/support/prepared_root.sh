# Sourced by the scripts that keep a Debian system in a folder of this machine and run commands
# in it as its root: the runner of the 32-bit Windows programs (tests/e2e_wine/win32_runner.sh)
# and the fresh machine (tests/fresh_machine/fresh_system.sh).

# made_by_recipe FILE RECIPE
# Whether FILE, which a making step writes when it is done ("recipe <number>"), says that this
# recipe made it: a system made by an older recipe is made anew.
made_by_recipe() {
  [[ -f $1 && $(cat "$1") == "recipe $2" ]]
}

# made_already FOLDER RECIPE
# Whether the system in FOLDER is made, by this recipe, and ready (FOLDER/ready); when it is, says
# so with the sourcing script's own say.
made_already() {
  made_by_recipe "$1/ready" "$2" || return 1
  say "ready in $1"
}

# The functions below are called in a private mount namespace of the command (unshare --mount
# --propagation private), so that every mount they make ends with that command, however it ends,
# and is never seen outside it.

# mount_system_folders ROOT
# Makes ROOT a mount point, as / is on a real machine (a command in it that makes its own mount
# namespace, such as a test case's private network, needs that), and mounts /proc, /dev and /sys
# in it.
mount_system_folders() {
  mount --bind "$1" "$1"
  mount -t proc proc "$1/proc"
  mount --rbind /dev "$1/dev"
  mount --rbind /sys "$1/sys"
}

# run_in_root ROOT FOLDER COMMAND [ARGUMENT...]
# Becomes COMMAND, run as root of ROOT in FOLDER (a path inside ROOT); COMMAND is looked up on
# PATH inside ROOT. unshare given no namespace changes only the root and the folder.
run_in_root() {
  local root=$1 folder=$2
  shift 2
  exec unshare --root="$root" --wd="$folder" -- "$@"
}
