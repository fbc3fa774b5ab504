#!/usr/bin/env bash
# The game binary on a profile the disk will not take: an unreadable file, a file-size limit,
# and (where a private tmpfs can be mounted) a read-only folder and a full disk. Each run must
# exit 0 with the notice on screen and the game going on.
set -u
exe="$1"
scripts="$2"
work="$(mktemp -d /tmp/pc_profile_faults_XXXXXX)"
trap 'rm -rf "$work"' EXIT
[ -n "${KEEP:-}" ] && trap - EXIT
failures=0
skipped=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# run NAME DIR SCRIPT [wrapper...]: runs the script headless on profile DIR; output in $work/NAME.out
run() {
  local name="$1" dir="$2" script="$3"
  shift 3
  "$@" "$exe" --headless --scene 0 --seed 5 --profile "$dir" --script "$scripts/$script" \
    >"$work/$name.out" 2>"$work/$name.err"
  local rc=$?
  if [ $rc -ne 0 ] || grep -q '"ok":false\|"refused"' "$work/$name.out"; then
    fail "$name: exit $rc"
    cat "$work/$name.out" "$work/$name.err"
    return 1
  fi
  return 0
}

notice() { grep -o '"value":"profileNotice","is":"[^"]*"' "$work/$1.out" | head -1; }

# 1. A file that is not a profile is set aside, unchanged, and a fresh profile started.
mkdir -p "$work/corrupt"
head -c 6000 /dev/urandom >"$work/corrupt/profile.sqlite"
cp "$work/corrupt/profile.sqlite" "$work/original"
if run corrupt "$work/corrupt" profile_notice_corrupt.txt; then
  aside=$(ls "$work/corrupt" | grep '^profile.sqlite.corrupt-' | head -1)
  [ -n "$aside" ] || fail "corrupt: the old file was not kept"
  [ -n "$aside" ] && { cmp -s "$work/original" "$work/corrupt/$aside" || fail "corrupt: the kept file changed"; }
  notice corrupt | grep -q "could not be read, so a new profile was started. The old file is kept as $work/corrupt/$aside" ||
    fail "corrupt: notice was $(notice corrupt)"
  head -c 15 "$work/corrupt/profile.sqlite" | grep -q 'SQLite format 3' || fail "corrupt: no fresh profile"
fi

# 2. A file-size limit reached while the game writes its first values (a disk that fills
#    during play): the writes fail, the game goes on without a crash.
mkdir -p "$work/limit"
if run limit "$work/limit" profile_notice_unsaved.txt bash -c 'ulimit -f 40; exec "$@"' limit; then
  notice limit | grep -q "Progress cannot be saved to $work/limit right now: the disk is full" ||
    fail "limit: notice was $(notice limit)"
fi

# 3 and 4 need a tmpfs of their own in a private mount namespace (even root cannot write a
# read-only mount).
if unshare -m --propagation private true 2>/dev/null; then
  mnt="$work/mnt"
  mkdir -p "$mnt"
  inside() {
    local body="$1"
    shift
    unshare -m --propagation private bash -c "$body" inside "$@"
  }
  # 3. A read-only folder holding a profile: the game runs on what it read.
  inside '
    set -e
    exe="$1"; scripts="$2"; mnt="$3"; work="$4"
    mount -t tmpfs -o size=4m pc_test "$mnt"
    mkdir "$mnt/ro"
    "$exe" --headless --scene 0 --seed 5 --profile "$mnt/ro" --seconds 0.5 2>/dev/null
    mount -o remount,ro "$mnt"
    "$exe" --headless --scene 0 --seed 5 --profile "$mnt/ro" --script "$scripts/profile_notice_unsaved.txt" \
      >"$work/readonly.out" 2>"$work/readonly.err"
  ' "$exe" "$scripts" "$mnt" "$work"
  rc=$?
  if [ $rc -ne 0 ] || grep -q '"ok":false\|"refused"' "$work/readonly.out"; then
    fail "readonly: exit $rc"
    cat "$work/readonly.out" "$work/readonly.err"
  else
    notice readonly | grep -q "Progress cannot be saved to $mnt/ro right now: the folder is read-only" ||
      fail "readonly: notice was $(notice readonly)"
  fi
  # 4. A disk that is full: the profile exists, then the disk fills up before the game starts.
  inside '
    exe="$1"; scripts="$2"; mnt="$3"; work="$4"
    mount -t tmpfs -o size=2m pc_test "$mnt" || exit 1
    mkdir "$mnt/full"
    "$exe" --headless --scene 0 --seed 5 --profile "$mnt/full" --seconds 0.5 2>/dev/null || exit 1
    dd if=/dev/zero of="$mnt/filler" bs=64k 2>/dev/null
    "$exe" --headless --scene 0 --seed 5 --profile "$mnt/full" --script "$scripts/profile_notice_unsaved.txt" \
      >"$work/full.out" 2>"$work/full.err"
  ' "$exe" "$scripts" "$mnt" "$work"
  rc=$?
  if [ $rc -ne 0 ] || grep -q '"ok":false\|"refused"' "$work/full.out"; then
    fail "full: exit $rc"
    cat "$work/full.out" "$work/full.err"
  else
    notice full | grep -q "Progress cannot be saved to $mnt/full right now: the disk is full" ||
      fail "full: notice was $(notice full)"
  fi
else
  echo "SKIP: no private mount namespace here (read-only and full-disk cases)"
  skipped=2
fi

passed=$(( (4 - skipped) - failures ))
echo "$passed passed, $failures failed, $skipped skipped"
[ $failures -eq 0 ]
